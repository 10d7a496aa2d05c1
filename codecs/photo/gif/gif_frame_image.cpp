/*
 * Converts a bitmap to colour indexes and a table in three steps: choose the bit depth, fill table
 * and indexes by the one-bit or the palette route, then overwrite transparent pixels with the
 * reserved index. The order matters, because both routes write into vectors sized beforehand and
 * the transparency pass must come last. A quantiser survives only for 24-bit sources, where later
 * colour lookups use it instead of searching the table.
 */
#include "codecs/photo/gif/gif_frame_image.h"

#include <cstdlib>

#include "codecs/photo/gif/gif_blocks.h"
#include "platform/pximage/bilevel.h"
#include "platform/pximage/pixel_convert.h"

namespace {

int SumOfDifferences(TRGB a, TRGB b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Alpha below 255 marks a pixel as transparent.
void MarkTransparent(const TPxBitmap& bitmap, TGifFrameImage& frame) {
  const TPxBitmap* alpha = bitmap.AlphaChannelIfAny();
  if (!alpha) return;
  // The first index after the usable colours: 255 in an 8-bit frame, 3 in a 2-bit one.
  // TransparentIndex returns the same value, so pixels and graphic control agree.
  const Byte reserved = Byte(frame.Colors);
  for (int y = 0; y < frame.Height; ++y) {
    const Byte* a = alpha->GetScanLine(y);
    Byte* out = frame.Indexes.data() + size_t(y) * size_t(frame.Width);
    for (int x = 0; x < frame.Width; ++x)
      if (a[x] != 255) out[x] = reserved;
  }
}

// One bit per pixel: each bit is the index.
void IndexOneBit(const TPxBitmap& bits, TGifFrameImage& frame) {
  for (int y = 0; y < frame.Height; ++y) {
    const Byte* row = bits.GetScanLine(y);
    Byte* out = frame.Indexes.data() + size_t(y) * size_t(frame.Width);
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
    for (int x = 0; x < frame.Width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

bool BuildOneBit(const TPxBitmap& bitmap, TGifFrameImage& frame) {
  TPxBitmap copy;
  const TPxBitmap* bits = &bitmap;
  // Black and white hold for a px1g source and for a conversion to px1g; a successful two-colour
  // copy replaces them with the image's own pair.
  TRGB color0{0, 0, 0}, color1{255, 255, 255};
  if (bitmap.PixelFormat() != px1g) {
    TPxTwoColors two;
    if (PxTwoColorCopy(bitmap, copy, two)) {
      color0 = two.color0;
      color1 = two.color1;
    } else if (!PxConvertBitmap(bitmap, copy, px1g)) {
      return false;
    }
    bits = &copy;
  }
  IndexOneBit(*bits, frame);
  frame.Table[0] = color0;
  frame.Table[1] = color1;
  return true;
}

bool BuildPalette(const TPxBitmap& bitmap, TGifFrameImage& frame) {
  TPxBitmap copy;
  const TPxBitmap* source = &bitmap;
  const TPxPixelFormat pf = bitmap.PixelFormat();
  if (pf != px24RGB && pf != px8p) {
    if (!PxConvertBitmap(bitmap, copy, px24RGB)) return false;
    source = &copy;
  }
  frame.Quantizer = std::make_unique<TPxQuantizer>(*source, frame.Table.data(), frame.Colors);
  const TPxQuantizer& q = *frame.Quantizer;
  if (pf == px8p) {
    // Indexes stay when the palette fits the table; otherwise each palette colour is mapped.
    Byte remap[256];
    // With alpha at 8 bits there are 255 usable entries, so a full palette of 256 is remapped by
    // colour. When 16 colours are used they fit, and a stray index of 20 becomes 0.
    const int used = bitmap.PaletteUsed();
    for (int i = 0; i < 256; ++i)
      remap[i] = used <= frame.Colors ? Byte(i < used ? i : 0) : Byte(q.GetRGBIndex(bitmap.GetPalette(i)));
    for (int y = 0; y < frame.Height; ++y) {
      const Byte* row = bitmap.GetScanLine(y);
      Byte* out = frame.Indexes.data() + size_t(y) * size_t(frame.Width);
      for (int x = 0; x < frame.Width; ++x) out[x] = remap[row[x]];
    }
    // The table is the quantiser's; only 24-bit sources look colours up through it later.
    frame.Quantizer.reset();
  } else {
    for (int y = 0; y < frame.Height; ++y)
      q.MapRow(source->GetScanLine(y), frame.Indexes.data() + size_t(y) * size_t(frame.Width), frame.Width);
    // Formats converted to 24 bits drop the quantiser too, so IndexOf searches their table. From
    // here q no longer refers to a live object.
    if (pf != px24RGB) frame.Quantizer.reset();
  }
  return true;
}

}  // namespace

Byte TGifFrameImage::IndexOf(TRGB color) const {
  if (Quantizer) return Byte(Quantizer->GetRGBIndex(color));
  // The starting difference is above any real one (at most 3 x 255 = 765), and the strict
  // comparison keeps the lowest index on a tie.
  int best = 0, best_diff = 1 << 30;
  for (int i = 0; i < int(Table.size()); ++i) {
    const int diff = SumOfDifferences(Table[size_t(i)], color);
    if (diff < best_diff) {
      best = i;
      best_diff = diff;
    }
  }
  return Byte(best);
}

Byte TGifFrameImage::TransparentIndex(const TIOParamsVals& params) const {
  return HasAlpha ? Byte(Colors) : IndexOf(params.fGIF_TranspColor);
}

bool BuildGifFrameImage(const TPxBitmap& bitmap, TIOParamsVals& params, TGifManyColors many,
                        TGifFrameImage& frame) {
  frame.Width = bitmap.Width();
  frame.Height = bitmap.Height();
  if (bitmap.IsEmpty() || frame.Width <= 0 || frame.Height <= 0 || frame.Width > kGifMaxSide ||
      frame.Height > kGifMaxSide)
    return false;
  frame.HasAlpha = bitmap.HasAlphaChannel();
  const int wanted = params.fBitsPerSample;
  bool one_bit = wanted == 1;
  // The two-colour copy serves only as a test here; BuildOneBit makes its own again.
  if (one_bit && many == TGifManyColors::KeepColors && bitmap.PixelFormat() != px1g) {
    TPxBitmap probe;
    TPxTwoColors two;
    one_bit = PxTwoColorCopy(bitmap, probe, two);
  }
  frame.Bits = one_bit ? 1 : (wanted >= 1 && wanted <= 8 ? wanted : 8);
  // A one-bit frame needs both of its entries for colours, so transparency takes a second bit.
  if (one_bit && frame.HasAlpha) frame.Bits = 2;
  // Reached when KeepColors met more than two colours: wanted is still 1, so Bits came out as 1
  // and is raised to 8.
  if (!one_bit && frame.Bits == 1) frame.Bits = 8;
  frame.Colors = 1 << frame.Bits;
  // One entry is given up for transparency, 256 becoming 255. The flag is set in the caller's
  // parameters because the graphic control is written from them later.
  if (frame.HasAlpha) {
    frame.Colors -= 1;
    params.fGIF_FlagTranspColor = true;
  }
  frame.Table.assign(size_t(1) << frame.Bits, TRGB{});
  frame.Indexes.assign(size_t(frame.Width) * size_t(frame.Height), 0);
  if (!(one_bit ? BuildOneBit(bitmap, frame) : BuildPalette(bitmap, frame))) return false;
  MarkTransparent(bitmap, frame);
  return true;
}
