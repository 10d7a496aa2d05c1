/*
 * Reduces an image of at most two colours to one bit a pixel by comparing its pixels as 24-bit
 * RGB, and flips 1-bit images. The copy grows in a local bitmap that is moved into dest at the
 * very end, so a third colour can stop the scan at once.
 */
#include "platform/pximage/bilevel.h"

#include <cstring>
#include <vector>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_convert.h"

bool PxTwoColorCopy(const TPxBitmap& source, TPxBitmap& dest, TPxTwoColors& colors) {
  if (source.IsEmpty()) return false;
  const int w = source.Width(), h = source.Height();
  TPxBitmap out;
  if (!out.Allocate(w, h, px1g)) return false;
  TPxRowConverter converter(source.PixelFormat(), px24RGB, source.Palette().data());
  std::vector<Byte> row(size_t(w) * 3);
  TRGB c0{}, c1{};
  int count = 0;
  for (int y = 0; y < h; ++y) {
    const Byte* p = source.GetScanLine(y);
    if (source.PixelFormat() != px24RGB) {
      converter.Convert(p, row.data(), w);
      p = row.data();
    }
    Byte* bits = out.GetScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const TRGB c{p[0], p[1], p[2]};
      if (count == 0) {
        c0 = c;
        count = 1;
      }
      if (c == c0) continue;
      if (count == 1) {
        c1 = c;
        count = 2;
      } else if (!(c == c1)) {
        return false;
      }
      // Fresh rows are zero, so only pixels of the second colour are written. The leftmost pixel
      // is the highest bit: x = 10 sets 0x20 in byte 1.
      bits[x >> 3] |= Byte(0x80 >> (x & 7));
    }
  }
  colors.color0 = c0;
  colors.color1 = count == 2 ? c1 : c0;
  colors.count = count;
  out.SetPalette(0, colors.color0);
  out.SetPalette(1, colors.color1);
  out.SetPaletteUsed(2);
  dest = std::move(out);
  return true;
}

void PxInvert1Bit(TPxBitmap& bitmap) {
  if (bitmap.PixelFormat() != px1g || bitmap.IsEmpty()) return;
  Byte* p = bitmap.Bits();
  const size_t n = bitmap.BitsSize();
  // The padding at the row ends flips too, and the palette stays as it is.
  for (size_t i = 0; i < n; ++i) p[i] = Byte(~p[i]);
}
