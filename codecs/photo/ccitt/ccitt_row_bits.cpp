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

ChangingElements FindB1B2(const Byte* ref, int width, int a0, int colour_bit, int white_bit) {
  // y: where the reference row next shows a0's colour, at or after a0.
  int y;
  if (a0 < 0) y = colour_bit == white_bit ? -1 : FindBit(ref, 0, width, colour_bit);
  else y = FindBit(ref, a0, width, colour_bit);
  const int b1 = y >= width ? width : FindBit(ref, y + 1, width, colour_bit ^ 1);
  return {b1, FindBit(ref, b1, width, colour_bit)};
}

void PaintRun(Byte* row, int from, int to, int width, int bit) {
  from = std::max(from, 0);
  to = std::min(to, width);
  if (from >= to) return;
  const int first = from >> 3, last = (to - 1) >> 3;
  const Byte head = Byte(0xFFu >> (from & 7));
  const Byte tail = Byte(0xFFu << (7 - ((to - 1) & 7)));
  auto paint = [&](int i, Byte mask) {
    row[i] = bit ? Byte(row[i] | mask) : Byte(row[i] & ~mask);
  };
  if (first == last) {
    paint(first, Byte(head & tail));
    return;
  }
  paint(first, head);
  if (last > first + 1) std::memset(row + first + 1, bit ? 0xFF : 0x00, size_t(last - first - 1));
  paint(last, tail);
}

}  // namespace ccitt
