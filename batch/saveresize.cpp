#include "batch/saveresize.h"

#include <algorithm>

#include "codecs/photo/jpeg/jpeg_reader.h"
#include "platform/pximage/bitmap.h"

namespace {

int Percent(int side, Integer percent) { return int(Round(double(side) * percent / 100)); }

}  // namespace

TResampleSize BatchResizeSize(int width, int height, const TOptions& s) {
  TResampleSize size{width, height};
  if (!s.Resize() || width < 1 || height < 1) return size;
  const bool keep = s.ResizeKeepRatio();
  if (s.ResizeSizeMode() == rtPixels) {
    if (keep) {
      const bool fits = width <= s.ResizeWidth() && height <= s.ResizeHeight();
      if (s.ResizeNotSmallImages() && fits) return size;
      return ResampleTargetSize(width, height, s.ResizeWidth(), s.ResizeHeight(), keep);
    }
    if (s.HaveResizeWidth() && !(s.ResizeNotSmallImages() && size.Width <= s.ResizeWidth()))
      size = ResampleTargetSize(size.Width, size.Height, s.ResizeWidth(), -1, keep);
    if (s.HaveResizeHeight() && !(s.ResizeNotSmallImages() && size.Height <= s.ResizeHeight()))
      size = ResampleTargetSize(size.Width, size.Height, -1, s.ResizeHeight(), keep);
    return size;
  }
  if (keep)
    return ResampleTargetSize(width, height, Percent(width, s.ResizeWidth()), Percent(height, s.ResizeHeight()), keep);
  if (s.HaveResizeWidth()) size = ResampleTargetSize(size.Width, size.Height, Percent(size.Width, s.ResizeWidth()), -1, keep);
  if (s.HaveResizeHeight())
    size = ResampleTargetSize(size.Width, size.Height, -1, Percent(size.Height, s.ResizeHeight()), keep);
  return size;
}

bool ResizeImage(TPxBitmap& Image, const TOptions& Settings) {
  if (Image.IsEmpty()) return true;
  const TResampleSize size = BatchResizeSize(Image.Width(), Image.Height(), Settings);
  if (size.Width == Image.Width() && size.Height == Image.Height()) return true;
  return Resample(Image, size.Width, size.Height, Settings.ResizeFilter(), false);
}

TResampleSize BatchDecodeFloor(const TOptions& s) {
  // Only a fit into a box in pixels has a size known before the image is: the result
  // is no wider and no higher than the box's larger side, whichever way the photo turns.
  if (!s.Resize() || s.ResizeSizeMode() != rtPixels || !s.ResizeKeepRatio()) return {0, 0};
  if (s.ResizeWidth() < 1 || s.ResizeHeight() < 1) return {0, 0};
  const int side = std::max(s.ResizeWidth(), s.ResizeHeight());
  return {side, side};
}

TIOJPEGScale BatchJpegScale(int width, int height, const TOptions& s) {
  // The reader's own choice of the smallest decode that covers the floor, short of an eighth.
  const TResampleSize floor = BatchDecodeFloor(s);
  switch (std::min(JpegScaleDenominator(ioJPEG_AUTOCALC, width, height, floor.Width, floor.Height), 4)) {
    case 4: return ioJPEG_QUARTER;
    case 2: return ioJPEG_HALF;
    default: return ioJPEG_FULLSIZE;
  }
}
