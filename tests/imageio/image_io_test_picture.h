// A small picture with a different colour at every pixel, for the I/O object's tests of
// real formats, and its exchange with the reference tools through PPM files.
#pragma once

#include <string>

#include "platform/pximage/bitmap.h"
#include "tests/support/pnm_image.h"

namespace iotest {

inline void FillPicture(TPxBitmap& bitmap, int width, int height, int seed = 0) {
  bitmap.Allocate(width, height, px24RGB);
  for (int y = 0; y < height; ++y) {
    Byte* row = bitmap.GetScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = Byte(x * 255 / std::max(1, width - 1));            // blue across
      row[3 * x + 1] = Byte(y * 255 / std::max(1, height - 1));       // green down
      row[3 * x + 2] = Byte((x + y) * 4 + seed * 40);                 // red diagonal
    }
  }
}

// The container's samples as red, green, blue, the form reference tools write.
inline bwtest::PnmImage ToPnm(const TPxBitmap& bitmap) {
  bwtest::PnmImage image;
  image.width = bitmap.Width();
  image.height = bitmap.Height();
  image.channels = 3;
  image.samples.resize(size_t(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c) image.at(x, y, c) = bitmap.GetScanLine(y)[3 * x + 2 - c];
  return image;
}

}  // namespace iotest
