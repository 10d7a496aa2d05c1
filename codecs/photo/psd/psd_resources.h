// The image resources: resolution, IPTC, the JPEG thumbnail, the ICC profile, the
// transparency index and XMP, read into the parameters and written from them.
#pragma once

#include <vector>

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream_reader.h"
#include "platform/pximage/bitmap.h"

enum TPsdResourceId : Word {
  psdResolution = 1005,
  psdIPTC = 1028,
  psdThumbnail = 1036,
  psdICCProfile = 1039,
  psdTransparencyIndex = 1047,
  psdXMP = 1060,
};

inline constexpr int kPsdThumbnailHeaderSize = 28;

struct TPsdResourcesRead {
  int transparency_index = -1;
  bool icc_read = false;
  // The thumbnail went to the output bitmap in place of the image.
  bool thumbnail_delivered = false;
};

// Walks the resource blocks between the reader's position and section_end (the reader is
// left at section_end). A block of size 0 is passed over; a block that does not start with
// "8BIM" or reaches past the section ends the walk. With GetThumbnail and a bitmap, the
// thumbnail is copied into bitmap.
TPsdResourcesRead ReadPsdResources(TStreamReader& reader, Int64 section_end, TIOParamsVals& params,
                                   TPxBitmap* bitmap);

// The resource section's blocks (without the section length), in the order resolution,
// transparency index, IPTC, ICC, thumbnail, XMP. The transparency index (255) goes with a
// palette image only when no pixel uses that index: else its colour would be lost.
std::vector<Byte> BuildPsdResources(TIOParamsVals& params, const TPxBitmap& merged);

// The thumbnail resource's data: the 28-byte header and the JPEG data. Empty when the
// thumbnail cannot be coded.
std::vector<Byte> BuildPsdThumbnail(const TPxBitmap& thumbnail);
