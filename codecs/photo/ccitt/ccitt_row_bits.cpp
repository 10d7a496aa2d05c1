#include "codecs/photo/ccitt/ccitt_row_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ccitt {

int FindBit(const Byte* row, int start, int width, int bit) {
  if (start < 0) start = 0;
  if (start >= width) return width;
  // After the XOR the bit looked for is a one.
  const Byte flip = bit ? 0x00 : 0xFF;
  const size_t bytes = size_t(RowBytes(width));
  size_t i = size_t(start) >> 3;
  unsigned b = Byte(row[i] ^ flip) & (0xFFu >> (start & 7));
  if (b) return std::min(width, int(i * 8) + std::countl_zero(Byte(b)));
  const uint64_t flip64 = bit ? 0 : ~uint64_t(0);
  for (++i; i + 8 <= bytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, row + i, 8);
    w ^= flip64;
    if (w) return std::min(width, int(i * 8) + std::countl_zero(__builtin_bswap64(w)));
  }
  for (; i < bytes; ++i) {
    b = Byte(row[i] ^ flip);
    if (b) return std::min(width, int(i * 8) + std::countl_zero(Byte(b)));
  }
  return width;
}

int RowChanges(const Byte* row, int width, int before_bit, int* out) {
  // Each bit compared with its left neighbour, 64 at a time: one step per change found.
  const size_t bytes = size_t(RowBytes(width));
  int* const start = out;
  uint64_t carry = before_bit ? 1 : 0;
  for (size_t i = 0; i < bytes; i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, row + i, std::min<size_t>(8, bytes - i));
    w = __builtin_bswap64(w);
    uint64_t changes = w ^ ((w >> 1) | (carry << 63));
    carry = w & 1;
    int pos = int(i * 8);
    while (changes) {
      const int skip = std::countl_zero(changes);
      pos += skip;
      if (pos >= width) return int(out - start);
      *out++ = pos;
      changes = (changes << skip) << 1;
      ++pos;
    }
  }
  return int(out - start);
}

ChangingElements FindB1B2(const Byte* ref, int width, int a0, int colour_bit, int white_bit) {
  // y: where the reference row next shows a0's colour, at or after a0.
  int y;
  if (a0 < 0) y = colour_bit == white_bit ? -1 : FindBit(ref, 0, width, colour_bit);
  else y = FindBit(ref, a0, width, colour_bit);
  const int b1 = y >= width ? width : FindBit(ref, y + 1, width, colour_bit ^ 1);
  return {b1, FindBit(ref, b1, width, colour_bit)};
}

}  // namespace ccitt
