/*
 * Stores the mask as one byte per pixel, row after row without padding, so (x, y) is at y * width
 * + x. AllocateBits sets the size that the pixel and row methods check against. Writes outside are
 * dropped and reads outside give 0.
 */
#include "platform/pximage/mask.h"

#include <algorithm>
#include <new>

bool TPxMask::AllocateBits(int width, int height, Byte value) {
  if (width <= 0 || height <= 0) {
    width_ = height_ = 0;
    bits_.clear();
    return false;
  }
  // Widened before multiplying: 50000 x 50000 would overflow an int.
  const size_t count = size_t(width) * size_t(height);
  try {
    bits_.assign(count, value);
  } catch (const std::bad_alloc&) {
    width_ = height_ = 0;
    bits_.clear();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void TPxMask::Fill(Byte value) { std::fill(bits_.begin(), bits_.end(), value); }

void TPxMask::SetPixel(int x, int y, Byte value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  bits_[size_t(y) * size_t(width_) + size_t(x)] = value;
}

Byte TPxMask::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return bits_[size_t(y) * size_t(width_) + size_t(x)];
}

Byte* TPxMask::GetScanLine(int row) {
  if (row < 0 || row >= height_) return nullptr;
  return bits_.data() + size_t(row) * size_t(width_);
}

const Byte* TPxMask::GetScanLine(int row) const {
  if (row < 0 || row >= height_) return nullptr;
  return bits_.data() + size_t(row) * size_t(width_);
}

bool TPxMask::Full() const {
  // A mask with no bytes also answers True.
  return std::all_of(bits_.begin(), bits_.end(), [](Byte v) { return v == 255; });
}
