/*
 * Turns one bitmap row at a time into the bytes a TIFF page stores. The constructor fixes the row
 * length, the colour converter and two buffers; Row then chooses a path by the bitmap's pixel
 * format and, for 24-bit colour, by the photometric kind. The result may lie in the bitmap itself,
 * in fRow or in fTemp, so rows that already have the stored form are not copied.
 */
#include "codecs/photo/tiff/tiff_row_builder.h"

#include <algorithm>
#include <cstring>

#include "imagebase/cms/cms_convert.h"
#include "platform/pximage/pixel_convert.h"

// Keeps references to both arguments, which must outlive the builder.
TTiffRowBuilder::TTiffRowBuilder(const TPxBitmap& W, const TTIFFWriterOptions& Options)
    : fW(W), fOptions(Options), fWidth(W.Width()) {
  const Int64 samples = TiffKindSamples(Options);
  // Rounds up to whole bytes: 5 samples of 4 bits are 20 bits, so 3 bytes. The product is formed
  // in 64 bits so that a wide row does not overflow before the division.
  fRowBytes = W.PixelFormat() == px1g ? (fWidth + 7) / 8
                                       : Integer((Int64(fWidth) * Options.BitsPerSample * samples + 7) / 8);
  const TPxConvertColorFunction installed = PxGlobalSettings().ConvertColorFunction;
  fConvert = installed ? installed : ConvertScanlineColors;
  fRow.resize(size_t(std::max(fRowBytes, 1)));
  // Room for one index, CMYK or Lab value per pixel.
  fTemp.resize(size_t(fWidth) * 4 + 4);
}

// The first value takes the highest bits: at 4 bits, 1 and 2 give 0x12. The depth must divide 8,
// or a value would straddle two bytes and the shift go negative.
void TTiffRowBuilder::PackLowBits(const Byte* values, Byte* out) const {
  const int bits = fOptions.BitsPerSample;
  const Byte mask = Byte((1 << bits) - 1);
  // Values are ORed in, so the last row's bits must go first; this also zeroes the padding.
  std::memset(out, 0, size_t(fRowBytes));
  Integer bit = 0;
  for (Integer x = 0; x < fWidth; ++x, bit += bits) {
    const int shift = 8 - bits - (bit & 7);
    out[bit >> 3] |= Byte((values[x] & mask) << shift);
  }
}

void TTiffRowBuilder::PutWordsLE(const Word* values, int count, Byte* out) const {
  for (int i = 0; i < count; ++i) {
    out[2 * i] = Byte(values[i]);
    out[2 * i + 1] = Byte(values[i] >> 8);
  }
}

const Byte* TTiffRowBuilder::RgbRow(const Byte* bgr, int y) {
  Byte* out = fRow.data();
  if (fOptions.HasAlpha) {
    const Byte* alpha = fW.AlphaChannelIfAny()->GetScanLine(y);
    for (Integer x = 0; x < fWidth; ++x, bgr += 3, out += 4) {
      out[0] = bgr[2], out[1] = bgr[1], out[2] = bgr[0], out[3] = alpha[x];
    }
    return fRow.data();
  }
  for (Integer x = 0; x < fWidth; ++x, bgr += 3, out += 3) out[0] = bgr[2], out[1] = bgr[1], out[2] = bgr[0];
  if (fOptions.Predictor == 2) {
    // Horizontal differencing, from the right so each pixel still sees its neighbour.
    Byte* row = fRow.data();
    // The first pixel stays whole and differences wrap modulo 256: reds 10, 13, 5 become 10, 3,
    // 248.
    for (Integer i = fWidth * 3 - 1; i >= 3; --i) row[i] = Byte(row[i] - row[i - 3]);
  }
  return fRow.data();
}

const Byte* TTiffRowBuilder::GrayRow(const Byte* bgr) {
  // A few gray levels stand for the whole range: the darkest is 0, the brightest 255.
  const int top = (1 << fOptions.BitsPerSample) - 1;
  Byte* levels = fTemp.data();
  for (Integer x = 0; x < fWidth; ++x, bgr += 3)
    levels[x] = Byte((PxGrayOf(bgr[2], bgr[1], bgr[0]) * top + 127) / 255);
  PackLowBits(levels, fRow.data());
  return fRow.data();
}

const Byte* TTiffRowBuilder::Row(int y) {
  const Byte* line = fW.GetScanLine(y);
  Byte* out = fRow.data();
  const int bits = fOptions.BitsPerSample;
  switch (fW.PixelFormat()) {
    case px1g:
      return line;
    case px8p: case px8g:
      if (bits == 8) return line;
      PackLowBits(line, out);
      return out;
    case px16g:
      PutWordsLE(reinterpret_cast<const Word*>(line), fWidth, out);
      return out;
    case pxCMYK:
      // The container stores 255 minus each ink.
      for (Integer i = 0; i < fWidth * 4; ++i) out[i] = Byte(~line[i]);
      return out;
    case px48RGB:
      PutWordsLE(reinterpret_cast<const Word*>(line), fWidth * 3, out);
      return out;
    case px24RGB:
      break;
    default:
      std::memset(out, 0, size_t(fRowBytes));
      return out;
  }
  switch (fOptions.PhotometricKind) {
    case tkCMYK:
      fConvert(const_cast<Byte*>(line), pxcmsBGR, out, pxcmsCMYK, fWidth, nullptr);
      for (Integer i = 0; i < fWidth * 4; ++i) out[i] = Byte(~out[i]);
      return out;
    case tkCIELab:
      fConvert(const_cast<Byte*>(line), pxcmsBGR, out, pxcmsCIELab, fWidth, nullptr);
      return out;
    case tkGray:
      // Low depths compute their levels directly; 8 and 16 bits go through the quantizer, which
      // must then be set.
      if (bits < 8) return GrayRow(line);
      [[fallthrough]];
    case tkPalette: {
      Byte* indexes = fTemp.data();
      fOptions.Quantizer->MapRow(line, indexes, fWidth);
      if (bits == 8) return indexes;
      if (bits == 16) {
        for (Integer x = 0; x < fWidth; ++x) {
          // Multiplying by 257 repeats the byte, so 255 becomes 65535 and 128 becomes 0x8080.
          const Word v = Word(indexes[x] * 257);
          out[2 * x] = Byte(v), out[2 * x + 1] = Byte(v >> 8);
        }
        return out;
      }
      PackLowBits(indexes, out);
      return out;
    }
    default:
      return RgbRow(line, y);
  }
}
