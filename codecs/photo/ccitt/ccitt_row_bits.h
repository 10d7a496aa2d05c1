// Bit-level work on bilevel rows (most significant bit first): finding the next pixel of a
// value, the reference row's changing elements, and painting runs.
#pragma once

#include <cstring>

#include "platform/core/types.h"

namespace ccitt {

inline int RowBytes(int width) { return (width + 7) / 8; }

// The first position at or after start whose bit is `bit`; width when there is none.
int FindBit(const Byte* row, int start, int width, int bit);

// Writes to out every position below width whose bit differs from the bit before it (the
// bit before the row being before_bit), in order; answers how many. out must have room
// for width of them.
int RowChanges(const Byte* row, int width, int before_bit, int* out);

struct ChangingElements {
  int b1, b2;
};

// b1: the first changing element of the reference row after a0 whose colour is the opposite
// of a0's; b2: the next changing element after b1. Colours are given as the bit values the
// row uses; the pixel before the row is white.
ChangingElements FindB1B2(const Byte* ref, int width, int a0, int colour_bit, int white_bit);

// Sets or clears the bits [from, to) within [0, width), whole bytes at a time. Inline:
// decoders paint a run for nearly every code.
inline void PaintRun(Byte* row, int from, int to, int width, int bit) {
  if (from < 0) from = 0;
  if (to > width) to = width;
  if (from >= to) return;
  const int first = from >> 3, last = (to - 1) >> 3;
  const Byte head = Byte(0xFFu >> (from & 7));
  const Byte tail = Byte(0xFFu << (7 - ((to - 1) & 7)));
  if (first == last) {
    const Byte mask = Byte(head & tail);
    row[first] = bit ? Byte(row[first] | mask) : Byte(row[first] & ~mask);
    return;
  }
  row[first] = bit ? Byte(row[first] | head) : Byte(row[first] & ~head);
  if (last > first + 1) std::memset(row + first + 1, bit ? 0xFF : 0x00, size_t(last - first - 1));
  row[last] = bit ? Byte(row[last] | tail) : Byte(row[last] & ~tail);
}

}  // namespace ccitt
