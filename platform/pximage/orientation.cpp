/*
 * Turns or mirrors an image by walking over the output and fetching each pixel from where it lay
 * in the input. MapOf expresses an orientation as a linear map from output to source coordinates,
 * and Turn picks the copy loop by pixel size. The public functions carry palette, access and alpha
 * channel along and hand over the result only once all of it is made.
 */
#include "platform/pximage/orientation.h"

#include <cstring>
#include <utility>

#include "platform/pximage/bitmap.h"

namespace {

// Where output pixel (x, y) comes from, for an input of w x h.
struct SourceMap {
  // source x = ax * x + bx * y + cx; source y = ay * x + by * y + cy
  int ax, bx, cx, ay, by, cy;
  // The output must be allocated with width and height exchanged, or the map would point outside
  // the source.
  bool swaps;  // output is h x w
};

// Example: orientation 6 with w = 4, h = 3 gives source x = y, source y = 2 - x, so output (0, 0)
// comes from (0, 2), the bottom left corner.
SourceMap MapOf(int orientation, int w, int h) {
  switch (orientation) {
    case 2: return {-1, 0, w - 1, 0, 1, 0, false};
    case 3: return {-1, 0, w - 1, 0, -1, h - 1, false};
    case 4: return {1, 0, 0, 0, -1, h - 1, false};
    case 5: return {0, 1, 0, 1, 0, 0, true};
    case 6: return {0, 1, 0, -1, 0, h - 1, true};
    case 7: return {0, -1, w - 1, -1, 0, h - 1, true};
    case 8: return {0, -1, w - 1, 1, 0, 0, true};
    default: return {1, 0, 0, 0, 1, 0, false};
  }
}

template <int N>
void TurnBytes(const TPxBitmap& src, TPxBitmap& dst, const SourceMap& m) {
  const Byte* base = src.Bits();
  const Int64 rowlen = src.RowLen();
  const int ow = dst.Width(), oh = dst.Height();
  // Tiles keep the column walks of the quarter turns inside the cache.
  constexpr int kTile = 64;
  for (int ty = 0; ty < oh; ty += kTile)
    for (int tx = 0; tx < ow; tx += kTile) {
      const int ey = ty + kTile < oh ? ty + kTile : oh;
      const int ex = tx + kTile < ow ? tx + kTile : ow;
      for (int y = ty; y < ey; ++y) {
        Byte* out = dst.GetScanLine(y) + Int64(tx) * N;
        Int64 sx = Int64(m.ax) * tx + Int64(m.bx) * y + m.cx;
        Int64 sy = Int64(m.ay) * tx + Int64(m.by) * y + m.cy;
        // One step right in the output moves this many bytes in the source: N or -N for mirrors, a
        // whole row up or down for quarter turns.
        const Int64 step = Int64(m.ax) * N + Int64(m.ay) * rowlen;
        const Byte* in = base + sy * rowlen + sx * N;
        for (int x = tx; x < ex; ++x, out += N, in += step) std::memcpy(out, in, N);
      }
    }
}

void TurnBits(const TPxBitmap& src, TPxBitmap& dst, const SourceMap& m) {
  const int ow = dst.Width(), oh = dst.Height();
  for (int y = 0; y < oh; ++y) {
    Byte* out = dst.GetScanLine(y);
    // The loop below only sets bits, so the row has to start at zero.
    std::memset(out, 0, size_t(dst.RowLen()));
    for (int x = 0; x < ow; ++x) {
      const int sx = m.ax * x + m.bx * y + m.cx;
      const int sy = m.ay * x + m.by * y + m.cy;
      if (src.GetScanLine(sy)[sx >> 3] & (0x80 >> (sx & 7))) out[x >> 3] |= Byte(0x80 >> (x & 7));
    }
  }
}

bool Turn(const TPxBitmap& src, TPxBitmap& dst, int orientation) {
  const SourceMap m = MapOf(orientation, src.Width(), src.Height());
  const int ow = m.swaps ? src.Height() : src.Width();
  const int oh = m.swaps ? src.Width() : src.Height();
  if (!dst.Allocate(ow, oh, src.PixelFormat())) return false;
  switch (src.BitCount()) {
    case 1: TurnBits(src, dst, m); break;
    case 8: TurnBytes<1>(src, dst, m); break;
    case 16: TurnBytes<2>(src, dst, m); break;
    case 24: TurnBytes<3>(src, dst, m); break;
    case 32: TurnBytes<4>(src, dst, m); break;
    case 48: TurnBytes<6>(src, dst, m); break;
    default: return false;
  }
  return true;
}

}  // namespace

bool PxExifOrientedCopy(const TPxBitmap& bitmap, int orientation, TPxBitmap& turned) {
  if (orientation < 2 || orientation > 8 || bitmap.IsEmpty()) {
    turned = bitmap;
    return true;
  }
  // Built apart from turned, so a failure leaves turned as it was.
  TPxBitmap made;
  if (!Turn(bitmap, made, orientation)) return false;
  for (int i = 0; i < 256; ++i) made.SetPalette(i, bitmap.GetPalette(i));
  made.SetPaletteUsed(bitmap.PaletteUsed());
  made.SetAccess(bitmap.Access());
  if (const TPxBitmap* alpha = bitmap.AlphaChannelIfAny()) {
    TPxBitmap turned_alpha;
    if (!alpha->IsEmpty() && !Turn(*alpha, turned_alpha, orientation)) return false;
    // The flag is carried over instead of scanning the turned alpha again, since moving pixels
    // does not change their values.
    const bool full = alpha->Full();
    made.AlphaChannel() = std::move(turned_alpha);
    made.AlphaChannel().SetFull(full);
  }
  turned = std::move(made);
  return true;
}

bool PxApplyExifOrientation(TPxBitmap& bitmap, int orientation) {
  // Returns before any copy of the image is made.
  if (orientation < 2 || orientation > 8 || bitmap.IsEmpty()) return true;
  TPxBitmap turned;
  if (!PxExifOrientedCopy(bitmap, orientation, turned)) return false;
  bitmap = std::move(turned);
  return true;
}
