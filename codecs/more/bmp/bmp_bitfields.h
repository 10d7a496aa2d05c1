// Pixels packed by channel masks (16- and 32-bit bitmaps). Each mask is taken from its
// lowest set bit over its run of consecutive set bits, so masks in any order, of any width
// or empty give a defined 8-bit sample instead of a shift out of range.
#pragma once

#include <bit>

#include <vector>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

struct TBmpChannelMask {
  Cardinal mask = 0;
  int shift = 0;  // position of the lowest set bit
  int bits = 0;   // consecutive set bits from there

  explicit TBmpChannelMask(Cardinal m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = std::countr_one(m >> shift);
  }
  // The sample's most significant bits in a byte, the low bits zero (5 bits 31 -> 248).
  Byte Sample(Cardinal pixel) const {
    if (bits == 0) return 0;
    const Cardinal v = (pixel >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
    return bits >= 8 ? Byte(v >> (bits - 8)) : Byte(v << (8 - bits));
  }
};

struct TBmpBitFields {
  TBmpChannelMask red, green, blue;
  TBmpBitFields(Cardinal r, Cardinal g, Cardinal b) : red(r), green(g), blue(b) {}
  // The 5-5-5 layout of 16-bit pixels without masks.
  static TBmpBitFields Default16() { return {0x7C00, 0x03E0, 0x001F}; }
  bool IsStandard32() const {
    return red.mask == 0xFF0000 && green.mask == 0xFF00 && blue.mask == 0xFF;
  }
};

// Turns rows of 16-bit (bytes 2) or 32-bit (bytes 4) little-endian pixels into blue,
// green, red. Built once per image: 16-bit pixels have only 65536 values, so they go
// through a table instead of three masks each.
class TBmpBitFieldsRowDecoder {
 public:
  TBmpBitFieldsRowDecoder(const TBmpBitFields& fields, int bytes_per_pixel);
  void Row(const Byte* src, Byte* bgr, int width) const;

 private:
  TBmpBitFields fields_;
  int bytes_per_pixel_;
  std::vector<TRGB> table_;
};
