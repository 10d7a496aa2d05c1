// A picture of flat 8 x 8 blocks, each of its own colour. No two of its eight ways of lying
// look alike, and a JPEG of it holds nothing but the blocks' means, so every decoder draws it
// to the very same samples however its blocks were turned or mirrored (a block with detail
// decodes a little differently transposed: the inverse DCT rounds its two passes apart).
#pragma once

#include "tests/support/pnm_image.h"

namespace bwtest {

PnmImage FlatBlockPicture(int blocks_across, int blocks_down);

}  // namespace bwtest
