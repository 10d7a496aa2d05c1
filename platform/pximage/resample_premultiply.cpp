/*
 * Multiplies colour samples by alpha and later divides them again, in 8-bit integer arithmetic. In
 * the copy, x and y address source and alpha alike, while the result starts at 0, 0.
 * PxUnpremultiply works in place and pairs rows and columns directly, so its alpha must cover the
 * whole of pixels.
 */
#include "platform/pximage/resample_premultiply.h"

#include <algorithm>

namespace {

int SamplesPerPixel(TPxPixelFormat pf) { return PixelFormatBitCount(pf) / 8; }

}  // namespace

bool PxCanPremultiply(TPxPixelFormat pf) {
  return pf == px8g || pf == px24RGB || pf == px32RGB || pf == pxCMYK;
}

bool PxHasTransparency(const TPxBitmap& alpha, int x, int y, int w, int h) {
  for (int r = y; r < y + h; ++r) {
    const Byte* a = alpha.GetScanLine(r) + x;
    if (!std::all_of(a, a + w, [](Byte v) { return v == 255; })) return true;
  }
  return false;
}

bool PxPremultipliedCopy(const TPxBitmap& source, const TPxBitmap& alpha, int x, int y, int w, int h,
                         TPxBitmap& out) {
  if (!out.Allocate(w, h, source.PixelFormat())) return false;
  const int spp = SamplesPerPixel(source.PixelFormat());
  for (int r = 0; r < h; ++r) {
    const Byte* in = source.GetScanLine(y + r) + size_t(x) * spp;
    const Byte* a = alpha.GetScanLine(y + r) + x;
    Byte* o = out.GetScanLine(r);
    // Adding 127 rounds to nearest: sample 200 at alpha 128 gives 100.
    for (int c = 0; c < w; ++c)
      for (int s = 0; s < spp; ++s, ++in, ++o) *o = Byte((*in * a[c] + 127) / 255);
  }
  return true;
}

void PxUnpremultiply(TPxBitmap& pixels, const TPxBitmap& alpha) {
  const int spp = SamplesPerPixel(pixels.PixelFormat());
  for (int r = 0; r < pixels.Height(); ++r) {
    Byte* p = pixels.GetScanLine(r);
    const Byte* a = alpha.GetScanLine(r);
    for (int c = 0; c < pixels.Width(); ++c) {
      const int av = a[c];
      // That 100 comes back as 199, the precision lost to rounding. The cap matters when a sample
      // exceeds its alpha: 130 at alpha 128 would give 259 and wrap.
      for (int s = 0; s < spp; ++s, ++p) *p = av == 0 ? 0 : Byte(std::min(255, (*p * 255 + av / 2) / av));
    }
  }
}
