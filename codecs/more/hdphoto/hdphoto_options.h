// How an HD Photo is coded: the encoder's property bag, with the defaults of the system's
// writer. EncodeHdPhoto fills the quality, lossless flag and resolution from the image's
// parameters and keeps the rest at their defaults.
#pragma once

#include "platform/core/types.h"

struct THdPhotoWriteOptions {
  // 0 to 1 as the reference encoder's quality (1 lossless); below 0 not set, which codes at 0.9.
  Double ImageQuality = -1;
  // The quality the lossy containers of the same writer take; HD Photo has no use for it.
  Double CompressionQuality = -1;
  Boolean Lossless = false;
  // The three values below replace what ImageQuality chooses.
  Boolean UseCodecOptions = false;
  Byte Quality = 1;      // quantizer, 1 (lossless) to 255
  Byte Overlap = 1;      // 0 none, 1 one level, 2 two levels of the lapped transform
  Byte Subsampling = 3;  // colour images: 0 luma only, 1 4:2:0, 2 4:2:2, 3 4:4:4
  // Divisions of the image into tiles of whole macroblocks: 0 one tile, n gives n + 1.
  Word HorizontalTileSlices = 0;
  Word VerticalTileSlices = 0;
  // Coefficients in frequency order (a coarse picture first) or in spatial order.
  Boolean FrequencyOrder = true;
};
