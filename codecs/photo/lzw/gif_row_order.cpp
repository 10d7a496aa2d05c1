/*
 * Lists each row number once, in coding order; a height of zero or less gives none.
 */
#include "codecs/photo/lzw/gif_row_order.h"

std::vector<Integer> GifRowOrder(Integer Height, Boolean Interlaced) {
  std::vector<Integer> rows;
  if (Height <= 0) return rows;
  rows.reserve(size_t(Height));
  if (!Interlaced) {
    for (Integer y = 0; y < Height; ++y) rows.push_back(y);
    return rows;
  }
  // Start and step: height 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  static constexpr Integer kPasses[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  for (const auto& pass : kPasses)
    for (Integer y = pass[0]; y < Height; y += pass[1]) rows.push_back(y);
  return rows;
}
