// Fuji's rotated sensor layout rebuilt upright: the sensor's diagonal rows become a grid, and
// the pixels between grid points are the average of their four neighbours.
#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/more/raw/raw.h"

namespace {

template <typename Sample>
bool Black(const Sample* px) {
  return px[0] == 0 && px[1] == 0 && px[2] == 0;
}

template <typename Sample>
bool Unrotate(TPxBitmap& Bitmap, TPxPixelFormat format) {
  if (Bitmap.PixelFormat() != format || Bitmap.Width() < 2 || Bitmap.Height() < 1) return false;
  const int width = Bitmap.Width(), height = Bitmap.Height();
  const auto* row0 = reinterpret_cast<const Sample*>(Bitmap.GetScanLine(0));
  int leading = 0;
  while (leading < width && Black(row0 + 3 * leading)) ++leading;
  int last = width - 1;
  while (last >= 0 && Black(row0 + 3 * last)) --last;
  // A first row without a lit pixel gives no layout to rebuild from.
  const int n = last, h = 2 * width - 2 * leading - 4;
  if (last < 0 || n < 2 || h < 3) return false;
  std::vector<Sample> grid(size_t(n) * size_t(h) * 3);
  auto cell = [&](int row, int col) { return grid.data() + (size_t(row) * size_t(n) + size_t(col)) * 3; };
  for (int r = 0; r < height; ++r) {
    const auto* src = reinterpret_cast<const Sample*>(Bitmap.GetScanLine(r));
    for (int k = 0; k < width; ++k) {
      const int gr = r + k - (last + 1) + 6, gc = (k + n - r - 1) / 2;
      if (gr >= 0 && gr < h && gc >= 0 && gc < n && k + n - r - 1 >= 0) std::memcpy(cell(gr, gc), src + 3 * k, 3 * sizeof(Sample));
    }
  }
  TPxBitmap out;
  if (!out.Allocate(2 * n, h, format)) return false;
  for (int j = 1; j < h; ++j) {
    auto* dst = reinterpret_cast<Sample*>(out.GetScanLine(j - 1));
    for (int m = 1; m < 2 * n; ++m) {
      const int c = std::min(m / 2, n - 1);
      Sample* px = dst + 3 * m;
      if ((j + m) % 2 == 0 || j + 1 >= h || c < 1 || c + 1 >= n) {
        std::memcpy(px, cell(j, c), 3 * sizeof(Sample));
        continue;
      }
      const int left = j % 2 ? c - 1 : c;
      for (int s = 0; s < 3; ++s)
        px[s] = Sample((unsigned(cell(j - 1, c)[s]) + cell(j + 1, c)[s] + cell(j, left)[s] + cell(j, left + 1)[s]) / 4);
    }
    // Column 0 has no grid point of its own: it repeats its neighbour.
    std::memcpy(dst, dst + 3, 3 * sizeof(Sample));
  }
  // Nor has the last row: it repeats the row above.
  std::memcpy(out.GetScanLine(h - 1), out.GetScanLine(h - 2), size_t(out.RowLen()));
  Bitmap = std::move(out);
  return true;
}

}  // namespace

bool UnrotateFuji48(TPxBitmap& Bitmap) { return Unrotate<Word>(Bitmap, px48RGB); }
bool UnrotateFuji24(TPxBitmap& Bitmap) { return Unrotate<Byte>(Bitmap, px24RGB); }
