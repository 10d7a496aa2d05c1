// The size an image is resampled to when a caller gives the sides loosely, as the batch
// resize, the logo scaling and the EXIF thumbnail do.
#pragma once

class TPxBitmap;
#include "platform/pximage/resample_filter.h"

struct TResampleSize {
  int Width = 0, Height = 0;
  bool operator==(const TResampleSize&) const = default;
};

// A side of -1 follows from the other side in the image's aspect ratio; 0 keeps the image's
// own side; another negative side counts by its absolute value. With maintain_aspect_ratio
// and both sides given, the image is fitted inside new_width x new_height. A resulting side
// below 1 becomes 1. Sizes are rounded half to even.
TResampleSize ResampleTargetSize(int width, int height, int new_width, int new_height,
                                 bool maintain_aspect_ratio);

// The image processor's Resample: the bitmap is replaced by its resampled copy at the size
// ResampleTargetSize gives (nothing happens when that is its own size). Answers False when
// the bitmap is empty or memory is short.
bool Resample(TPxBitmap& bitmap, int new_width, int new_height, TResampleFilter filter_type,
              bool maintain_aspect_ratio);
