// An 8-bit transparency mask (255 opaque) that some readers return beside the image.
#pragma once

#include <vector>

#include "platform/core/types.h"

class TPxMask {
 public:
  TPxMask() = default;
  TPxMask(int width, int height) { AllocateBits(width, height); }

  bool AllocateBits(int width, int height, Byte value = 255);
  void Fill(Byte value);
  void SetPixel(int x, int y, Byte value);
  Byte GetPixel(int x, int y) const;
  Byte* GetScanLine(int row);
  const Byte* GetScanLine(int row) const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // True when every value is 255.
  bool Full() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Byte> bits_;
};
