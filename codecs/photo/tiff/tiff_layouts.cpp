/*
 * Turns rows of decoded TIFF samples into the rows of a bitmap and, where there is one, its alpha
 * mask. ChooseTiffLayout decides how the samples are read and ChooseTiffPixelFormat what is
 * written, both from the same directory values; TTiffRowConverter takes the two answers and
 * applies them row by row. Convert has one branch per layout, and the branches that need colour
 * conversion pass through Colour, which either reorders bytes here or calls the configured
 * converter. A layout added to the choice needs its branch in Convert as well.
 */
#include "codecs/photo/tiff/tiff_layouts.h"

#include <algorithm>
#include <cstring>

#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/cms/cms_convert.h"

namespace {

enum : Word { kWhiteIsZero = 0, kBlackIsZero = 1, kRgb = 2, kPalette = 3, kCmyk = 5, kYCbCr = 6, kLab = 8 };

// A program that stores 12-bit samples in 16-bit ones; its pages reduce by 4 bits, not 8.
constexpr char kTwelveBitWriter[] = "Look@Molli v1.1";

inline void PutBgr(Byte* d, Byte r, Byte g, Byte b) {
  d[0] = b;
  d[1] = g;
  d[2] = r;
}

inline void PutGrey(Byte* d, Byte v) { d[0] = d[1] = d[2] = v; }

// A 16-bit sample as the file stores it.
inline unsigned Sample16(const Byte* p, bool big_endian) {
  return big_endian ? (unsigned(p[0]) << 8) | p[1] : (unsigned(p[1]) << 8) | p[0];
}

// 16-bit samples to host order (little-endian here) in place.
void SwapToHost(Byte* row, size_t samples, bool big_endian) {
  if (!big_endian) return;
  for (size_t i = 0; i < samples; ++i) std::swap(row[2 * i], row[2 * i + 1]);
}

// Kind 1 is alpha already multiplied into the colours, kind 2 alpha kept apart from them; other
// extra samples do not count.
bool HasExtraAlpha(const TTIFFVars& v) {
  for (Integer k = 0; k < v.ExtraSamplesCount; ++k)
    if (v.ExtraSamplesVal[size_t(k)] == 1 || v.ExtraSamplesVal[size_t(k)] == 2) return true;
  return false;
}

}  // namespace

// Answers None for combinations Convert has no branch for. The tests run from narrow to wide, so
// one-bit samples must be caught before the "bits <= 8" cases, which would read them as whole
// bytes.
TTiffLayout ChooseTiffLayout(const TTIFFVars& v) {
  const Integer spp = v.SamplesPerPixel, bits = v.BitsPerSample;
  if (bits < 1 || bits > 16 || spp < 1) return TTiffLayout::None;
  switch (v.PhotometricInterpretation) {
    case kRgb:
      if (bits == 8 && (spp == 3 || spp == 4)) return TTiffLayout::Rgb8;
      if (bits == 8 && spp >= 5 && v.ExtraSamplesCount >= 1) return TTiffLayout::RgbExtra8;
      if (bits == 16 && spp == 3) return TTiffLayout::Rgb16;
      if (bits == 16 && spp == 4) return TTiffLayout::Rgba16;
      // A single 16-bit sample under RGB is a packed pixel of three 5-bit colours.
      if (bits == 16 && spp == 1) return TTiffLayout::Rgb555;
      return TTiffLayout::None;
    case kPalette:
      if (v.ColorMap.empty()) return TTiffLayout::None;  // nothing to look indexes up in
      if (spp == 1 && bits == 1) return TTiffLayout::Palette1;
      // Convert reads one byte per index here, so indexes of 2 to 7 bits must be unpacked to bytes
      // beforehand; one-bit rows stay packed.
      if ((spp == 1 && bits <= 8) || (spp == 2 && bits == 8)) return TTiffLayout::Palette;
      return TTiffLayout::None;
    case kWhiteIsZero:
    case kBlackIsZero:
      if (spp == 1 && bits == 1) return TTiffLayout::Bilevel;
      if (spp == 1 && bits <= 8) return TTiffLayout::Grey8;
      if (spp == 1 && bits == 12) return TTiffLayout::Grey12;
      if (spp == 1 && bits == 16) return TTiffLayout::Grey16;
      if (spp >= 2 && bits == 8) return TTiffLayout::GreyAlpha8;
      return TTiffLayout::None;
    case kCmyk:
      if (bits == 8 && spp == 4) return TTiffLayout::Cmyk8;
      if (bits == 8 && spp >= 5) return TTiffLayout::CmykExtra8;
      if (bits == 16 && spp == 4) return TTiffLayout::Cmyk16;
      return TTiffLayout::None;
    case kLab:
      return bits == 8 && spp == 3 ? TTiffLayout::Lab8 : TTiffLayout::None;
    // Only chroma halved horizontally and full vertically is taken, since Convert rebuilds a row
    // from that row alone.
    case kYCbCr:
      return bits == 8 && spp == 3 && v.YCbCrSubSampling[0] == 2 && v.YCbCrSubSampling[1] == 1
                 ? TTiffLayout::YCbCr21
                 : TTiffLayout::None;
    default:
      return TTiffLayout::None;
  }
}

// One-bit pages outside the palette case stay one-bit even when Native is false. A native format
// needs an exact match: 4-bit grey or 16-bit RGB with a fourth sample still becomes px24RGB.
TPxPixelFormat ChooseTiffPixelFormat(const TTIFFVars& v, bool Native) {
  const Integer spp = v.SamplesPerPixel, bits = v.BitsPerSample;
  const Word ph = v.PhotometricInterpretation;
  if (bits == 1 && spp == 1 && ph != kPalette) return px1g;
  if (!Native) return px24RGB;
  const bool grey = ph == kWhiteIsZero || ph == kBlackIsZero;
  if (bits == 8 && spp == 1 && ph == kPalette) return px8p;
  if (bits == 8 && spp == 1 && grey) return px8g;
  if ((bits == 16 || bits == 12) && spp == 1 && grey) return px16g;
  if (bits == 8 && spp > 3 && ph == kCmyk) return pxCMYK;
  if (bits == 16 && spp == 4 && ph == kCmyk) return pxCMYK;
  if (bits == 16 && spp == 3 && ph == kRgb) return px48RGB;
  return px24RGB;
}

// Broader than HasExtraAlpha: a second 8-bit sample or a fourth RGB sample counts even when no
// extra sample is declared. An RGB page with five samples whose extras are of kind 0 also answers
// true, but Convert then leaves the mask row as it was.
bool TiffPageHasAlpha(const TTIFFVars& v) {
  const Integer spp = v.SamplesPerPixel;
  return (spp == 4 && v.ExtraSamples == 2) || (spp >= 4 && v.ExtraSamplesCount >= 1) ||
         (spp == 2 && v.BitsPerSample == 8) ||
         (spp >= 2 && v.ExtraSamplesCount >= 1 && v.ExtraSamplesVal[0] == 1) ||
         (spp == 4 && v.PhotometricInterpretation == kRgb);
}

TTiffRowConverter::TTiffRowConverter(const TTIFFVars& Vars, TTiffLayout Layout, TPxPixelFormat Format, bool Alpha)
    : v_(Vars),
      layout_(Layout),
      format_(Format),
      alpha_(Alpha),
      big_endian_(!Vars.intel),
      fax_(IsTiffFaxCompression(Vars.Compression)) {
  convert_ = PxGlobalSettings().ConvertColorFunction ? PxGlobalSettings().ConvertColorFunction : ConvertScanlineColors;
  // Compares only the leading characters, so a longer Software text that begins this way matches
  // too. Shifting by 4 turns the 12-bit value 0xABC into 0xAB.
  if (Vars.Software.compare(0, sizeof kTwelveBitWriter - 1, kTwelveBitWriter) == 0) grey_shift_ = 4;
  // The shortcut in Colour holds only while the built-in converter is in use and colour management
  // is off; a configured converter must see RGB rows too.
  plain_rgb_ = convert_ == ConvertScanlineColors && !PxGlobalSettings().EnableCMS;
}

namespace {

void RgbToBgrBytes(const Byte* __restrict s, Byte* __restrict d, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    d[3 * x] = s[3 * x + 2];
    d[3 * x + 1] = s[3 * x + 1];
    d[3 * x + 2] = s[3 * x];
  }
}

#if defined(__x86_64__)
// Five pixels per byte shuffle. The 16-byte loads and stores reach one byte past the five
// pixels, so the wide loop stops six pixels before the end.
__attribute__((target("ssse3"))) void RgbToBgrShuffled(const Byte* __restrict s, Byte* __restrict d, size_t width) {
  using V16 = Byte __attribute__((vector_size(16)));
  size_t x = 0;
  // With 12 pixels the loop runs at x = 0 and x = 5, then leaves two pixels to the plain loop.
  for (; x + 6 <= width; x += 5) {
    V16 v;
    std::memcpy(&v, s + 3 * x, 16);
    // Byte 15 belongs to the sixth pixel and is stored unswapped; the next round or the plain
    // loop, which has at least one pixel left, overwrites it.
    const V16 o = __builtin_shufflevector(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::memcpy(d + 3 * x, &o, 16);
  }
  RgbToBgrBytes(s + 3 * x, d + 3 * x, width - x);
}
#endif

}  // namespace

// Source and Dest must not overlap, as both loops assume. The processor is asked once, since the
// shuffling version would fault on one without SSSE3.
void TiffRgbToBgr(const Byte* Source, Byte* Dest, size_t Width) {
#if defined(__x86_64__)
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) return RgbToBgrShuffled(Source, Dest, Width);
#endif
  RgbToBgrBytes(Source, Dest, Width);
}

void TTiffRowConverter::Colour(void* in, TPxColorSpace space, Byte* dest, Integer width) {
  // Without colour management the built-in converter only reorders RGB rows: that is done
  // here, in a loop the compiler can widen.
  if (space == pxcmsRGB && plain_rgb_) TiffRgbToBgr(static_cast<const Byte*>(in), dest, size_t(width));
  else convert_(in, space, dest, pxcmsBGR, width, v_.RefParams);
}

// Converts one row of interleaved samples; width counts pixels. The source row may be altered, so
// it cannot be converted twice. The mask takes one byte per pixel, may be null, and stays
// untouched in layouts that carry no alpha.
void TTiffRowConverter::Convert(Byte* s, Integer width, Byte* d, Byte* alpha) {
  const size_t w = size_t(width);
  const size_t spp = size_t(std::max(v_.SamplesPerPixel, 1));
  const TRGB* map = v_.ColorMap.data();
  const size_t map_size = v_.ColorMap.size();
  // A palette index: kept as it is in a palette container, else its colour (black when the
  // map has no such entry).
  auto put_index = [&](size_t x, Byte index) {
    if (format_ == px8p) {
      d[x] = index;
    } else {
      const TRGB c = index < map_size ? map[index] : TRGB{};
      PutBgr(d + 3 * x, c.r, c.g, c.b);
    }
  };
  // From here on a null pointer alone means that no mask is wanted.
  if (!alpha_) alpha = nullptr;
  switch (layout_) {
    case TTiffLayout::None:
      return;

    case TTiffLayout::Rgb8:
      if (spp == 4 && alpha) {
        for (size_t x = 0; x < w; ++x, s += 4, d += 3) {
          PutBgr(d, s[0], s[1], s[2]);
          alpha[x] = s[3];
        }
      } else if (spp == 3) {
        Colour(s, pxcmsRGB, d, width);
      } else {
        // Four samples without a mask: stepping by spp skips the fourth, which Colour could not do
        // as it expects packed triples.
        for (size_t x = 0; x < w; ++x, s += spp, d += 3) PutBgr(d, s[0], s[1], s[2]);
      }
      return;

    case TTiffLayout::RgbExtra8: {
      const bool with_alpha = alpha && HasExtraAlpha(v_);
      // The declared number of extras may exceed the samples really present after the three
      // colours.
      const size_t extras = std::min<size_t>(size_t(v_.ExtraSamplesCount), spp - 3);
      for (size_t x = 0; x < w; ++x, s += spp, d += 3) {
        Byte r = s[0], g = s[1], b = s[2];
        if (with_alpha) {
          for (size_t k = 0; k < extras; ++k) {
            const Byte a = s[3 + k];
            if (v_.ExtraSamplesVal[k] == 1) {
              // Associated alpha: the colours were multiplied by it.
              alpha[x] = a;
              // Alpha 128 with red 64 gives 64 * 255 / 128 = 127. The divisor of at least 1 covers
              // alpha 0, and the cap covers colours larger than their alpha.
              const unsigned div = std::max<unsigned>(a, 1);
              r = Byte(std::min(255u, r * 255u / div));
              g = Byte(std::min(255u, g * 255u / div));
              b = Byte(std::min(255u, b * 255u / div));
            } else if (v_.ExtraSamplesVal[k] == 2) {
              alpha[x] = a;
            }
          }
        }
        PutBgr(d, r, g, b);
      }
      return;
    }

    case TTiffLayout::Rgba16:
    case TTiffLayout::Rgb16: {
      Byte* rgb = s;
      if (layout_ == TTiffLayout::Rgba16) {
        // The alpha samples go to the mask (their high bytes); the colours close up.
        for (size_t x = 0; x < w; ++x) {
          if (alpha) alpha[x] = Byte(Sample16(s + 8 * x + 6, big_endian_) >> 8);
          // Source and target overlap for the first pixels, hence memmove. Going left to right is
          // needed: pixel x lands at 6x, at or before its source at 8x, so no unread pixel is
          // overwritten.
          std::memmove(s + 6 * x, s + 8 * x, 6);
        }
      }
      // The 48-bit container keeps red first and full depth, so only the byte order changes.
      // Otherwise the colour space handed to Colour tells it the byte order.
      if (format_ == px48RGB) {
        std::memcpy(d, rgb, w * 6);
        SwapToHost(d, w * 3, big_endian_);
      } else {
        Colour(rgb, big_endian_ ? pxcmsRGB48_SE : pxcmsRGB48, d, width);
      }
      return;
    }

    case TTiffLayout::Rgb555:
      for (size_t x = 0; x < w; ++x, s += 2, d += 3) {
        const unsigned p = Sample16(s, big_endian_);
        // The top bit is ignored, and times 8 makes full intensity 248, not 255.
        PutBgr(d, Byte(((p >> 10) & 31) * 8), Byte(((p >> 5) & 31) * 8), Byte((p & 31) * 8));
      }
      return;

    case TTiffLayout::Palette1:
      // The leftmost pixel is the highest bit of its byte.
      for (size_t x = 0; x < w; ++x) put_index(x, (s[x / 8] >> (7 - x % 8)) & 1);
      return;

    case TTiffLayout::Palette:
      for (size_t x = 0; x < w; ++x) {
        if (spp == 2 && alpha) alpha[x] = s[x * spp + 1];
        put_index(x, s[x * spp]);
      }
      return;

    case TTiffLayout::Grey8: {
      // XOR with 0xFF is 255 minus the value, so 0x10 becomes 0xEF; XOR with 0 changes nothing.
      const Byte flip = v_.PhotometricInterpretation == kWhiteIsZero ? 0xFF : 0;
      if (format_ == px8g) {
        for (size_t x = 0; x < w; ++x) d[x] = s[x] ^ flip;
      } else {
        for (size_t x = 0; x < w; ++x, d += 3) PutGrey(d, s[x] ^ flip);
      }
      return;
    }

    case TTiffLayout::GreyAlpha8:
      if (v_.PhotometricInterpretation == kBlackIsZero) {
        if (scratch_.size() < w) scratch_.resize(w);
        // The greys are gathered without their extra samples because the converter takes one byte
        // per pixel.
        for (size_t x = 0; x < w; ++x) scratch_[x] = s[x * spp];
        Colour(scratch_.data(), pxcmsGray8, d, width);
      } else {
        for (size_t x = 0; x < w; ++x) PutGrey(d + 3 * x, Byte(~s[x * spp]));
      }
      if (alpha)
        for (size_t x = 0; x < w; ++x) alpha[x] = s[x * spp + 1];
      return;

    case TTiffLayout::Grey16: {
      const unsigned flip = v_.PhotometricInterpretation == kWhiteIsZero ? 0xFFFF : 0;
      if (format_ == px16g) {
        for (size_t x = 0; x < w; ++x) {
          const unsigned g = Sample16(s + 2 * x, big_endian_) ^ flip;
          // Low byte first whatever the file's order: 0x1234 is stored as 34 12.
          d[2 * x] = Byte(g);
          d[2 * x + 1] = Byte(g >> 8);
        }
      } else {
        // The byte cast drops bits above the wanted eight. With a shift of 4, a white-is-zero
        // 0x0ABC flips to 0xF543 and gives 0x54, the same as a 12-bit inversion would.
        for (size_t x = 0; x < w; ++x, d += 3)
          PutGrey(d, Byte((Sample16(s + 2 * x, big_endian_) ^ flip) >> grey_shift_));
      }
      return;
    }

    case TTiffLayout::Grey12: {
      const unsigned flip = v_.PhotometricInterpretation == kWhiteIsZero ? 0xFFF : 0;
      for (size_t x = 0; x < w; ++x) {
        const Byte* p = s + (x / 2) * 3;
        // Two samples share three bytes: AB CD EF holds 0xABC and 0xDEF. The last pixel of an odd
        // width needs only two bytes of its group.
        const unsigned g = ((x & 1) ? ((p[1] & 15u) << 8) | p[2] : (unsigned(p[0]) << 4) | (p[1] >> 4)) ^ flip;
        if (format_ == px16g) {
          // Scaled to 16 bits by four zero bits at the bottom: 0xABC becomes 0xABC0, and full
          // white 0xFFF0.
          d[2 * x] = Byte(g << 4);
          d[2 * x + 1] = Byte(g >> 4);
        } else {
          PutGrey(d + 3 * x, Byte(g >> 4));
        }
      }
      return;
    }

    case TTiffLayout::Bilevel: {
      // White-is-zero rows are inverted and black-is-zero rows copied; for fax compression it is
      // the other way round.
      const bool invert = v_.PhotometricInterpretation == kWhiteIsZero ? !fax_ : fax_;
      const size_t bytes = (w + 7) / 8;
      if (invert) {
        // Whole bytes are inverted, padding included: ten pixels touch two bytes, six bits of them
        // unused.
        for (size_t i = 0; i < bytes; ++i) d[i] = Byte(~s[i]);
      } else {
        std::memcpy(d, s, bytes);
      }
      return;
    }

    case TTiffLayout::Cmyk8:
    case TTiffLayout::CmykExtra8: {
      // The container keeps 255 minus each ink.
      Byte* cmyk = format_ == pxCMYK ? d : (scratch_.resize(w * 4), scratch_.data());
      // Stepping by spp passes over samples behind the four inks.
      for (size_t x = 0; x < w; ++x)
        for (size_t c = 0; c < 4; ++c) cmyk[4 * x + c] = Byte(~s[x * spp + c]);
      // The mask takes the sample right after the inks, which are not divided by it.
      if (layout_ == TTiffLayout::CmykExtra8 && alpha && HasExtraAlpha(v_))
        for (size_t x = 0; x < w; ++x) alpha[x] = s[x * spp + 4];
      // The converter also receives the inverted inks, the same form the CMYK container holds.
      if (format_ != pxCMYK) Colour(cmyk, pxcmsCMYK, d, width);
      return;
    }

    case TTiffLayout::Cmyk16: {
      Byte* cmyk = format_ == pxCMYK ? d : (scratch_.resize(w * 4), scratch_.data());
      // Only the high byte counts: 0x1234 is cut to 0x12 and stored as 0xED.
      for (size_t i = 0; i < w * 4; ++i) cmyk[i] = Byte(~(Sample16(s + 2 * i, big_endian_) >> 8));
      if (format_ != pxCMYK) Colour(cmyk, pxcmsCMYK, d, width);
      return;
    }

    case TTiffLayout::Lab8:
      Colour(s, pxcmsCIELab, d, width);
      return;

    case TTiffLayout::YCbCr21: {
      // Units of Y0 Y1 Cb Cr give two pixels sharing their chroma.
      scratch_.resize(w * 3 + 6);
      // The spare room takes the second pixel of the last pair when the width is odd: five pixels
      // write 18 bytes and read three units, 12 bytes, from the source. Colour is given the true
      // width and ignores the sixth pixel.
      Byte* t = scratch_.data();
      for (size_t x = 0; x < w; x += 2, s += 4) {
        // A unit of 10 20 30 40 becomes the pixels 10 30 40 and 20 30 40.
        t[3 * x] = s[0];
        t[3 * x + 1] = s[2];
        t[3 * x + 2] = s[3];
        t[3 * x + 3] = s[1];
        t[3 * x + 4] = s[2];
        t[3 * x + 5] = s[3];
      }
      Colour(t, pxcmsYCBCR, d, width);
      return;
    }
  }
}
