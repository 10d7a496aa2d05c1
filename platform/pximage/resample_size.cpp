/*
 * Turns loosely given sides into a definite size and resamples a bitmap in place to it. Sides are
 * held as Int64 until AtLeastOne clamps them into the int range, so a long derived side cannot
 * overflow.
 */
#include "platform/pximage/resample_size.h"

#include <algorithm>
#include <cstdlib>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/resample.h"

namespace {

int AtLeastOne(Int64 v) { return int(std::clamp<Int64>(v, 1, INT32_MAX)); }

}  // namespace

TResampleSize ResampleTargetSize(int width, int height, int new_width, int new_height,
                                 bool maintain_aspect_ratio) {
  // Without an image there is no ratio to follow: -1 and 0 both become 1.
  if (width < 1 || height < 1) return {AtLeastOne(std::abs(Int64(new_width))), AtLeastOne(std::abs(Int64(new_height)))};
  const bool follow_w = new_width == -1, follow_h = new_height == -1;
  // Widening comes before abs because the lowest int has no positive counterpart in int.
  Int64 w = new_width == 0 ? width : std::abs(Int64(new_width));
  Int64 h = new_height == 0 ? height : std::abs(Int64(new_height));
  if (follow_w && follow_h) {
    w = width;
    h = height;
  } else if (follow_w) {
    // A 4000 x 3000 image with height 600 gets width 800.
    w = Round(double(width) * double(h) / double(height));
  } else if (follow_h) {
    h = Round(double(height) * double(w) / double(width));
  } else if (maintain_aspect_ratio) {
    // Fitting 4000 x 3000 into 800 x 800 takes the smaller scale, 0.2, giving 800 x 600. Scales
    // above 1 enlarge.
    const double scale = std::min(double(w) / width, double(h) / height);
    w = Round(width * scale);
    h = Round(height * scale);
  }
  return {AtLeastOne(w), AtLeastOne(h)};
}

bool Resample(TPxBitmap& bitmap, int new_width, int new_height, TResampleFilter filter_type,
              bool maintain_aspect_ratio) {
  if (bitmap.IsEmpty()) return false;
  const TResampleSize size =
      ResampleTargetSize(bitmap.Width(), bitmap.Height(), new_width, new_height, maintain_aspect_ratio);
  if (size.Width == bitmap.Width() && size.Height == bitmap.Height()) return true;
  return ResampleBitmap(bitmap, bitmap, size.Width, size.Height, filter_type);
}
