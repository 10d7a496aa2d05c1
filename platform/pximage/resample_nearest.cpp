// Nearest-neighbour resampling: the source pixel under each destination pixel's centre.
#include <cstring>
#include <vector>

#include "platform/pximage/resample_core.h"
#include "platform/pximage/resample_weights.h"

namespace {

// With the size a constant, memcpy can become a plain load and store instead of a call for each
// pixel.
template <int BPP>
void CopyRow(const Byte* src_row, const std::vector<int>& src_x, Byte* out) {
  for (int sx : src_x) {
    std::memcpy(out, src_row + size_t(sx) * BPP, BPP);
    out += BPP;
  }
}

void CopyRow(int bpp, const Byte* src_row, const std::vector<int>& src_x, Byte* out) {
  switch (bpp) {
    case 1: CopyRow<1>(src_row, src_x, out); break;
    case 2: CopyRow<2>(src_row, src_x, out); break;
    case 3: CopyRow<3>(src_row, src_x, out); break;
    case 4: CopyRow<4>(src_row, src_x, out); break;
    case 6: CopyRow<6>(src_row, src_x, out); break;
    case 8: CopyRow<8>(src_row, src_x, out); break;
    default:
      for (int sx : src_x) {
        std::memcpy(out, src_row + size_t(sx) * bpp, bpp);
        out += bpp;
      }
  }
}

// The source column of each window column, worked out once and used for every row. The index is
// taken at dst.x0 + c in the whole destination, so a window picks the same columns as the full
// image would.
std::vector<int> NearestColumns(const TResampleSource& src, const TResampleTarget& dst) {
  std::vector<int> src_x(dst.cols);
  for (int c = 0; c < dst.cols; ++c) src_x[c] = ResampleNearestIndex(dst.x0 + c, src.width, dst.width);
  return src_x;
}

// Has to be asked before NearestColumns, where a negative cols would become an enormous vector
// size.
bool Empty(const TResampleSource& src, const TResampleTarget& dst) {
  return src.width <= 0 || src.height <= 0 || dst.cols <= 0 || dst.rows <= 0;
}

}  // namespace

void ResampleNearestBytes(const TResampleSource& src, int bytes_per_pixel, const TResampleTarget& dst) {
  if (Empty(src, dst) || bytes_per_pixel <= 0) return;
  const std::vector<int> src_x = NearestColumns(src, dst);
  // No source row has index -1, so the first row is gathered and last_out is not read while null.
  int last_sy = -1;
  const Byte* last_out = nullptr;
  for (int r = 0; r < dst.rows; ++r) {
    const int sy = ResampleNearestIndex(dst.y0 + r, src.height, dst.height);
    Byte* out = dst.bits + ptrdiff_t(r) * dst.stride + size_t(dst.x) * bytes_per_pixel;
    // Going from 2 rows to 4, the source rows are 0, 0, 1, 1, so the second and fourth rows are
    // copies.
    if (sy == last_sy) {
      // An enlargement repeats rows: copy the finished one instead of gathering again.
      std::memcpy(out, last_out, size_t(dst.cols) * bytes_per_pixel);
    } else {
      CopyRow(bytes_per_pixel, src.bits + ptrdiff_t(sy) * src.stride, src_x, out);
    }
    last_sy = sy;
    last_out = out;
  }
}

void ResampleNearestBits(const TResampleSource& src, const TResampleTarget& dst) {
  if (Empty(src, dst)) return;
  const std::vector<int> src_x = NearestColumns(src, dst);
  for (int r = 0; r < dst.rows; ++r) {
    const int sy = ResampleNearestIndex(dst.y0 + r, src.height, dst.height);
    const Byte* in = src.bits + ptrdiff_t(sy) * src.stride;
    // Stays at the row's start, since column dst.x may lie inside a byte; x below includes that
    // offset.
    Byte* out = dst.bits + ptrdiff_t(r) * dst.stride;
    for (int c = 0; c < dst.cols; ++c) {
      const int sx = src_x[c];
      const int x = dst.x + c;
      // Column 10 is bit 0x20 of byte 1. Only that bit is set or cleared, so neighbouring pixels
      // outside the window keep their values.
      const Byte mask = Byte(0x80u >> (x & 7));
      if (in[sx >> 3] & (0x80u >> (sx & 7)))
        out[x >> 3] |= mask;
      else
        out[x >> 3] &= Byte(~mask);
    }
  }
}
