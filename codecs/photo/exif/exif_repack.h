// An EXIF block laid out anew, packed, for when bringing it up to date made it too large
// for the JPEG segment that carries it. A block brought up to date keeps every byte where
// it stood (see PatchExifBlock); only a new layout frees the room that old and replaced
// values hold.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/types.h"

// The TIFF part Tiff (no "Exif" header) laid out anew in its own byte order: the first
// directory, the EXIF, GPS and Interop directories and their values, one after the other.
// What goes:
// - the thumbnail page, and the first directory's offsets into the old layout;
// - the maker note: its offsets may count from the block's start, and it cannot move;
// - entries that cannot be read, as ReadExifLayout leaves them out;
// - then, while the block is still larger than Room, the entries that take the most bytes
//   (long texts, private blobs), the largest first.
// The orientation, the resolution and its unit (each of one value) always stay. Empty when
// Tiff has no readable first directory.
std::vector<Byte> RepackExifBlock(const std::vector<Byte>& Tiff, size_t Room);
