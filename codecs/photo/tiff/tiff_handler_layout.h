// What the page editor knows of tag codes: which hold sub-directories, which hold the
// offsets of data blocks (and which tag holds their lengths), and the field-type sizes.
#pragma once

#include "platform/core/types.h"

namespace tiff_handler {

// The HD Photo version number; its files carry two more pairs of offset tags.
constexpr Word kHdPhotoVersion = 444;

bool IsSubDirectoryTag(Word tag);
// The byte-count tag of an offset tag; 0 for other tags.
Word OffsetPartner(Word tag, Word version);
// Bytes of one value of types 1 to 13; 0 for any other type.
Integer TypeSize(Word type);

}  // namespace tiff_handler
