/*
 * Numbers the 8 x 8 blocks row by row and computes each one's colour from its number.
 */
#include "tests/support/block_picture.h"

namespace bwtest {

PnmImage FlatBlockPicture(int blocks_across, int blocks_down) {
  PnmImage p;
  p.width = blocks_across * 8;
  p.height = blocks_down * 8;
  p.channels = 3;
  p.samples.resize(size_t(p.width) * size_t(p.height) * 3);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Block 0 is (20, 230, 0) and block 1 is (57, 75, 53), as 331 wraps to 75.
      const int block = (y / 8) * blocks_across + x / 8;
      p.at(x, y, 0) = uint16_t((20 + block * 37) % 256);
      p.at(x, y, 1) = uint16_t((230 + block * 101) % 256);
      p.at(x, y, 2) = uint16_t((block * 53) % 256);
    }
  return p;
}

}  // namespace bwtest
