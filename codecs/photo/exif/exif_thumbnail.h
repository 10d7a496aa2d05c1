// The thumbnail page of an EXIF block, as a JPEG's EXIF block holds it: an old-style JPEG
// picture and a directory of the few tags such a page has.
#pragma once

#include <optional>

#include "codecs/photo/exif/exif_directory.h"

class TPxBitmap;

// Appends Picture as JPEG and its directory (compression 6, the resolution, where the
// picture lies and its length) to Block; answers where the directory stands, 0 when the
// picture cannot be encoded. The resolution is the one OldPage of Source stated, else 72
// per inch, the resolution a thumbnail page has when its camera says nothing.
Cardinal AppendExifThumbnail(TExifBlockBytes& Block, const TPxBitmap& Picture, const TExifBlockBytes* Source = nullptr,
                             const std::optional<TExifDirectory>& OldPage = std::nullopt);
