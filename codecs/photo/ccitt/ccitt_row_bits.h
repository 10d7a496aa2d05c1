// Bit-level work on bilevel rows (most significant bit first): finding the next pixel of a
// value, the reference row's changing elements, and painting runs.
#pragma once

#include "platform/core/types.h"

namespace ccitt {

inline int RowBytes(int width) { return (width + 7) / 8; }

// The first position at or after start whose bit is `bit`; width when there is none.
int FindBit(const Byte* row, int start, int width, int bit);

struct ChangingElements {
  int b1, b2;
};

// b1: the first changing element of the reference row after a0 whose colour is the opposite
// of a0's; b2: the next changing element after b1. Colours are given as the bit values the
// row uses; the pixel before the row is white.
ChangingElements FindB1B2(const Byte* ref, int width, int a0, int colour_bit, int white_bit);

// Sets or clears the bits [from, to) within [0, width), whole bytes at a time.
void PaintRun(Byte* row, int from, int to, int width, int bit);

}  // namespace ccitt
