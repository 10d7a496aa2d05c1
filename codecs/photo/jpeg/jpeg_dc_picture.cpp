#include "codecs/photo/jpeg/jpeg_dc_picture.h"

#include <algorithm>

#include "platform/pximage/bitmap.h"

namespace {

// The sample of a block's mean, as the library's one-pixel inverse transform rounds it.
int SampleOf(JCOEF dc, int quantizer) {
  const int value = ((int(dc) * quantizer + 4) >> 3) + CENTERJSAMPLE;
  return std::clamp(value, 0, MAXJSAMPLE);
}

Byte Clamp(int value) { return Byte(std::clamp(value, 0, 255)); }

// The samples of one plane's row for picture row y, a pixel each; planes sampled below the
// full rate repeat their value over the pixels they cover.
void PlaneRow(const TJpegDcPlane& plane, int max_h, int max_v, JDIMENSION y, JDIMENSION width, int* out) {
  const JDIMENSION py = std::min<JDIMENSION>(y * JDIMENSION(plane.VSampling) / JDIMENSION(max_v), plane.Height - 1);
  const JCOEF* row = plane.Dcs.data() + size_t(py) * plane.Width;
  for (JDIMENSION x = 0; x < width; ++x) {
    const JDIMENSION px = std::min<JDIMENSION>(x * JDIMENSION(plane.HSampling) / JDIMENSION(max_h), plane.Width - 1);
    out[x] = SampleOf(row[px], plane.Quantizer);
  }
}

}  // namespace

bool DcPictureSupports(J_COLOR_SPACE Space, int Components) {
  return (Space == JCS_GRAYSCALE && Components == 1) || ((Space == JCS_YCbCr || Space == JCS_RGB) && Components == 3);
}

bool MakeDcPicture(J_COLOR_SPACE Space, const std::vector<TJpegDcPlane>& Planes, JDIMENSION Width, JDIMENSION Height,
                   TPxBitmap& Picture) {
  if (!DcPictureSupports(Space, int(Planes.size())) || Width == 0 || Height == 0) return false;
  for (const TJpegDcPlane& p : Planes)
    if (p.Width == 0 || p.Height == 0) return false;
  int max_h = 1, max_v = 1;
  for (const TJpegDcPlane& p : Planes) max_h = std::max(max_h, p.HSampling), max_v = std::max(max_v, p.VSampling);
  const bool gray = Planes.size() == 1;
  if (!Picture.Allocate(int(Width), int(Height), gray ? px8g : px24RGB)) return false;
  std::vector<int> samples(size_t(Width) * Planes.size());
  for (JDIMENSION y = 0; y < Height; ++y) {
    for (size_t c = 0; c < Planes.size(); ++c) PlaneRow(Planes[c], max_h, max_v, y, Width, &samples[c * Width]);
    Byte* row = Picture.GetScanLine(int(y));
    if (gray) {
      for (JDIMENSION x = 0; x < Width; ++x) row[x] = Byte(samples[x]);
      continue;
    }
    const int* a = samples.data();
    const int* b = a + Width;
    const int* c = b + Width;
    for (JDIMENSION x = 0; x < Width; ++x, row += 3) {
      int r = a[x], g = b[x], bl = c[x];
      if (Space == JCS_YCbCr) {
        // The JFIF conversion, in 16-bit fixed point.
        const int cb = b[x] - 128, cr = c[x] - 128;
        r = a[x] + ((91881 * cr + 32768) >> 16);
        g = a[x] + ((-22554 * cb - 46802 * cr + 32768) >> 16);
        bl = a[x] + ((116130 * cb + 32768) >> 16);
      }
      row[0] = Clamp(bl);  // the container keeps blue first
      row[1] = Clamp(g);
      row[2] = Clamp(r);
    }
  }
  return true;
}
