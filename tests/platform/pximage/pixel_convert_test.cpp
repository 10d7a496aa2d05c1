// Every pixel-format conversion against pixels worked out by hand from the formulas:
// gray = (R x 21 + G x 71 + B x 8) div 100; CMYK stored as 255 - ink with K = max(R, G, B),
// C = R x 255 div K and back R = C x K div 255; 16-bit = 8-bit x 257 and back by >> 8;
// float = value / 255 (or / 65535) and back rounded; sRGB D65 CIELab with L x 2.55.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"
#include "tests/platform/pximage/pixel_samples.h"
#include "tests/support/test_support.h"

namespace {

using pxtest::RowImage;
using pxtest::RowSamples;

// The row a conversion must give, as raw samples in the target's memory order. The tolerance is
// absolute and in the target's own units, so one 8-bit step is 1 in px8g but 257 in px16g; 0 asks
// for an exact match.
struct Expect {
  TPxPixelFormat to;
  std::vector<double> samples;
  double tolerance = 0;
};

// One row of input pixels with its expected result in each of the ten formats, its own format
// included. The width counts pixels, not samples: two pxCMYK pixels need eight samples.
struct Source {
  const char* name;
  TPxPixelFormat from;
  int width;
  std::vector<double> samples;
  std::vector<Expect> expect;
};

// As px32f input this must become 0 in the integer formats, yet stay NaN when px32f is converted
// to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double f8(double v) { return v / 255.0; }
constexpr double f16(double v) { return v / 65535.0; }

// Builds a new bitmap on each call, because SetPixelFormat converts in place and one source row
// serves many conversions.
TPxBitmap SourceImage(const Source& s) {
  TPxBitmap b = RowImage(s.from, s.width, s.samples);
  // The samples of a px8p row are palette indexes, so they mean nothing until these colours are
  // set. The table's {1, 0} is R 10, G 100, B 200 followed by red, with grays (210 + 7100 + 1600)
  // div 100 = 89 and 5355 div 100 = 53.
  if (s.from == px8p) {
    b.SetPalette(0, TRGB{0, 0, 255});     // red
    b.SetPalette(1, TRGB{200, 100, 10});  // R 10, G 100, B 200
    b.SetPaletteUsed(2);
  }
  return b;
}

// Sample order follows memory: px24RGB and px32RGB start with blue, px48RGB with red. The fourth
// px32RGB byte is 255 when it comes from another format, but px32RGB to itself keeps it, as the 77
// shows. For px8p results, gray sources use the gray level as the index, while colour sources
// number their colours in order of appearance, from 0.
const std::vector<Source>& Table() {
  // Colour to px8g narrows the channels before weighting them. 48RGB 1000, 2000, 3000 becomes 3,
  // 7, 11, and (63 + 497 + 88) div 100 is 6, whereas shifting the 16-bit gray 1870 down would give
  // 7. In CMYK, R 10, G 100, B 200 has K = 200 and C = 2550 div 200 = 12. Floats outside 0 to 1
  // are clamped for the integer formats, so 1.5 gives 255 and -0.25 gives 0, but px32f to px32f
  // keeps them.
  static const std::vector<Source> table = {
      {"1g", px1g, 2, {1, 0},
       {{px1g, {1, 0}},
        {px8p, {255, 0}},
        {px8g, {255, 0}},
        {px16g, {65535, 0}},
        {px24RGB, {255, 255, 255, 0, 0, 0}},
        {px32f, {1, 0}},
        {pxCMYK, {255, 255, 255, 255, 255, 255, 255, 0}},
        {px48RGB, {65535, 65535, 65535, 0, 0, 0}},
        {pxCIELab, {255, 0, 0, 0, 0, 0}},
        {px32RGB, {255, 255, 255, 255, 0, 0, 0, 255}}}},
      {"8p", px8p, 2, {1, 0},
       {{px1g, {0, 0}},
        {px8p, {1, 0}},
        {px8g, {89, 53}},
        {px16g, {22873, 13621}},
        {px24RGB, {200, 100, 10, 0, 0, 255}},
        {px32f, {f8(89), f8(53)}, 1e-6},
        {pxCMYK, {12, 127, 255, 200, 255, 0, 0, 255}},
        {px48RGB, {2570, 25700, 51400, 65535, 0, 0}},
        {pxCIELab, {110, 15, -58, 136, 80, 67}},
        {px32RGB, {200, 100, 10, 255, 0, 0, 255, 255}}}},
      {"8g", px8g, 2, {200, 100},
       {{px1g, {1, 0}},
        {px8p, {200, 100}},
        {px8g, {200, 100}},
        {px16g, {51400, 25700}},
        {px24RGB, {200, 200, 200, 100, 100, 100}},
        {px32f, {f8(200), f8(100)}, 1e-6},
        {pxCMYK, {255, 255, 255, 200, 255, 255, 255, 100}},
        {px48RGB, {51400, 51400, 51400, 25700, 25700, 25700}},
        {pxCIELab, {206, 0, 0, 108, 0, 0}},
        {px32RGB, {200, 200, 200, 255, 100, 100, 100, 255}}}},
      {"16g", px16g, 2, {51400, 1000},
       {{px1g, {1, 0}},
        {px8p, {200, 3}},
        {px8g, {200, 3}},
        {px16g, {51400, 1000}},
        {px24RGB, {200, 200, 200, 3, 3, 3}},
        {px32f, {f16(51400), f16(1000)}, 1e-6},
        {pxCMYK, {255, 255, 255, 200, 255, 255, 255, 3}},
        {px48RGB, {51400, 51400, 51400, 1000, 1000, 1000}},
        {pxCIELab, {206, 0, 0, 2, 0, 0}},
        {px32RGB, {200, 200, 200, 255, 3, 3, 3, 255}}}},
      {"32f", px32f, 4, {0.5, 1.5, -0.25, kNaN},
       {{px1g, {1, 1, 0, 0}},
        {px8p, {128, 255, 0, 0}},
        {px8g, {128, 255, 0, 0}},
        {px16g, {32768, 65535, 0, 0}},
        {px24RGB, {128, 128, 128, 255, 255, 255, 0, 0, 0, 0, 0, 0}},
        {px32f, {0.5, 1.5, -0.25, kNaN}},
        {pxCMYK, {255, 255, 255, 128, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 0}},
        {px48RGB, {32768, 32768, 32768, 65535, 65535, 65535, 0, 0, 0, 0, 0, 0}},
        {pxCIELab, {137, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {px32RGB, {128, 128, 128, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255}}}},
      {"24RGB", px24RGB, 3, {0, 0, 255, 200, 100, 10, 100, 200, 200},
       {{px1g, {0, 0, 1}},
        {px8p, {0, 1, 2}},
        {px8g, {53, 89, 192}},
        {px16g, {13621, 22873, 49344}},
        {px24RGB, {0, 0, 255, 200, 100, 10, 100, 200, 200}},
        {px32f, {f8(53), f8(89), f8(192)}, 1e-6},
        {pxCMYK, {255, 0, 0, 255, 12, 127, 255, 200, 255, 255, 127, 200}},
        {px48RGB, {65535, 0, 0, 2570, 25700, 51400, 51400, 51400, 25700}},
        {pxCIELab, {136, 80, 67, 110, 15, -58, 201, -14, 49}},
        {px32RGB, {0, 0, 255, 255, 200, 100, 10, 255, 100, 200, 200, 255}}}},
      {"CMYK", pxCMYK, 2, {255, 255, 255, 255, 0, 128, 255, 200},
       {{px1g, {1, 0}},
        {px8p, {0, 1}},
        {px8g, {255, 87}},
        {px16g, {65535, 22359}},
        {px24RGB, {255, 255, 255, 200, 100, 0}},
        {px32f, {1, f8(87)}, 1e-6},
        {pxCMYK, {255, 255, 255, 255, 0, 128, 255, 200}},
        {px48RGB, {65535, 65535, 65535, 0, 25700, 51400}},
        {pxCIELab, {255, 0, 0, 110, 15, -59}},
        {px32RGB, {255, 255, 255, 255, 200, 100, 0, 255}}}},
      {"48RGB", px48RGB, 2, {65535, 32768, 0, 1000, 2000, 3000},
       {{px1g, {1, 0}},
        {px8p, {0, 1}},
        {px8g, {144, 6}},
        {px16g, {37027, 1870}},
        {px24RGB, {0, 128, 255, 11, 7, 3}},
        {px32f, {f16(37027), f16(1870)}, 1e-6},
        {pxCMYK, {255, 128, 0, 255, 69, 162, 255, 11}},
        {px48RGB, {65535, 32768, 0, 1000, 2000, 3000}},
        {pxCIELab, {171, 43, 74, 5, 0, -2}},
        {px32RGB, {0, 128, 255, 255, 11, 7, 3, 255}}}},
      // The second pixel is sRGB red as CIELab; back it comes as R 255, G 2, B 1 (+-1).
      {"CIELab", pxCIELab, 2, {255, 0, 0, 136, 80, 67},
       {{px1g, {1, 0}},
        {px8p, {0, 1}},
        {px8g, {255, 55}, 1},
        {px16g, {65535, 14135}, 257},
        {px24RGB, {255, 255, 255, 1, 2, 255}, 1},
        {px32f, {1, f8(55)}, f8(1)},
        {pxCMYK, {255, 255, 255, 255, 255, 2, 1, 255}, 1},
        {px48RGB, {65535, 65535, 65535, 65535, 514, 257}, 257},
        {pxCIELab, {255, 0, 0, 136, 80, 67}},
        {px32RGB, {255, 255, 255, 255, 1, 2, 255, 255}, 1}}},
      {"32RGB", px32RGB, 2, {30, 20, 10, 77, 0, 0, 255, 0},
       {{px1g, {0, 0}},
        {px8p, {0, 1}},
        {px8g, {18, 53}},
        {px16g, {4626, 13621}},
        {px24RGB, {30, 20, 10, 0, 0, 255}},
        {px32f, {f8(18), f8(53)}, 1e-6},
        {pxCMYK, {85, 170, 255, 30, 255, 0, 0, 255}},
        {px48RGB, {2570, 5140, 7710, 65535, 0, 0}},
        {pxCIELab, {15, -1, -8, 136, 80, 67}},
        {px32RGB, {30, 20, 10, 77, 0, 0, 255, 0}}}},
  };
  return table;
}

// NaN must be tested first, as it compares unequal even to itself. A NaN result where a number is
// expected also fails, because the comparison with the tolerance is then false. The limit is
// inclusive, which is what lets a tolerance of 0 accept equal values.
bool SameSample(double expected, double actual, double tolerance) {
  if (std::isnan(expected)) return std::isnan(actual);
  return std::fabs(expected - actual) <= tolerance;
}

TEST(PixelConvert, EveryPairMatchesHandComputedPixels) {
  for (const Source& s : Table()) {
    // Guards against a pair left out of the table, which would otherwise go untested without
    // notice.
    ASSERT_EQ(s.expect.size(), 10u) << s.name;
    for (const Expect& e : s.expect) {
      SCOPED_TRACE(std::string(s.name) + " -> format " + std::to_string(int(e.to)));
      TPxBitmap b = SourceImage(s);
      b.SetPixelFormat(e.to);
      ASSERT_EQ(b.PixelFormat(), e.to);
      ASSERT_EQ(b.Width(), s.width);
      const std::vector<double> got = RowSamples(b);
      // Must hold before the loop below, which uses the same index in both vectors.
      ASSERT_EQ(got.size(), e.samples.size());
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(SameSample(e.samples[i], got[i], e.tolerance))
            << "sample " << i << ": expected " << e.samples[i] << ", got " << got[i];
    }
  }
}

// Rows are converted independently and their padding stays zero, for every pair, at a
// width that leaves padding in every format.
TEST(PixelConvert, RowsAndPaddingStayApartInEveryPair) {
  const TPxPixelFormat formats[] = {px1g, px8p, px8g, px16g, px24RGB, px32f,
                                    pxCMYK, px48RGB, pxCIELab, px32RGB};
  const int w = 37, h = 3;
  for (TPxPixelFormat from : formats)
    for (TPxPixelFormat to : formats) {
      SCOPED_TRACE(std::to_string(int(from)) + " -> " + std::to_string(int(to)));
      TPxBitmap b(w, h, px24RGB);
      // The value depends on x alone, so all rows start out identical and any later difference
      // between them comes from the conversion. The 37 pixels of a row hold at most 37 colours,
      // which fits a 256-entry palette.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) b.GetScanLine(y)[x] = Byte(x * 37 + 11);
      // The first conversion only prepares an image in the source format; the second is the pair
      // under test.
      b.SetPixelFormat(from);
      b.SetPixelFormat(to);
      ASSERT_EQ(b.PixelFormat(), to);
      // Rounded up to whole bytes: 37 pixels of 1 bit take 5 bytes, of 24 bits 111. In the 1-bit
      // case the fifth byte has 3 spare bits, which the row comparison covers and the padding
      // check does not.
      const int used = (w * b.BitCount() + 7) / 8;
      for (int y = 1; y < h; ++y)
        ASSERT_EQ(std::memcmp(b.GetScanLine(y), b.GetScanLine(0), size_t(used)), 0) << "row " << y;
      for (int y = 0; y < h; ++y)
        for (int i = used; i < b.RowLen(); ++i) ASSERT_EQ(b.GetScanLine(y)[i], 0) << "row " << y;
    }
}

// A palette result must show the same colours as the 24-bit conversion of the source.
TEST(PixelConvert, PaletteResultShowsTheSourceColours) {
  for (const Source& s : Table()) {
    SCOPED_TRACE(s.name);
    TPxBitmap indexed = SourceImage(s);
    indexed.SetPixelFormat(px8p);
    // A second bitmap from the same source, since the first has already been converted. Converting
    // the indexed one instead would compare the palette with itself.
    TPxBitmap direct = SourceImage(s);
    direct.SetPixelFormat(px24RGB);
    const Byte* idx = indexed.GetScanLine(0);
    const Byte* bgr = direct.GetScanLine(0);
    ASSERT_GE(indexed.PaletteUsed(), 1);
    for (int x = 0; x < s.width; ++x) {
      // An index beyond the used entries would look up a colour that the conversion did not set.
      ASSERT_LT(idx[x], indexed.PaletteUsed());
      const TRGB c = indexed.GetPalette(idx[x]);
      // TRGB lists blue, green, red, the same order as the bytes of a px24RGB pixel.
      EXPECT_EQ(c, (TRGB{bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]})) << "pixel " << x;
    }
  }
}

// Gray conversions follow the global weights.
TEST(PixelConvert, GrayUsesTheGlobalWeights) {
  TPxGlobalSettings& g = PxGlobalSettings();
  // The settings are shared by the whole process, so they are copied here and put back straight
  // after the conversion, before any check. Otherwise later tests would convert with these
  // weights.
  const TPxGlobalSettings saved = g;
  g.RedToGrayCoef = 100;
  g.GreenToGrayCoef = 0;
  g.BlueToGrayCoef = 0;
  // With red weighted 100 and the rest 0, gray equals R: the first pixel has R 77, and the second,
  // full blue and green, has R 0.
  TPxBitmap b = RowImage(px24RGB, 2, {0, 0, 77, 255, 255, 0});
  b.SetPixelFormat(px8g);
  g = saved;
  EXPECT_EQ(RowSamples(b), (std::vector<double>{77, 0}));
  // Runs with the saved weights restored, and shows that the arguments go red, green, blue, unlike
  // the fields of TRGB.
  EXPECT_EQ(PxGrayOf(10, 100, 200), 89);
}

// Gray-to-gray conversions are exact even when the colour weights do not sum to 100.
TEST(PixelConvert, GrayToGrayBypassesTheWeights) {
  TPxGlobalSettings& g = PxGlobalSettings();
  const TPxGlobalSettings saved = g;
  // The weights now sum to 50, so a conversion that went through them would halve 200 to 100.
  // Unweighted, 200 becomes 51400, then 51400 / 65535, and rounds back to 200.
  g.RedToGrayCoef = 50;
  g.GreenToGrayCoef = 0;
  g.BlueToGrayCoef = 0;
  TPxBitmap b = RowImage(px8g, 2, {200, 17});
  b.SetPixelFormat(px16g);
  b.SetPixelFormat(px32f);
  b.SetPixelFormat(px8g);
  g = saved;
  EXPECT_EQ(RowSamples(b), (std::vector<double>{200, 17}));
}

// Row padding bytes stay zero; a wide row exercises more than one byte of 1-bit output.
TEST(PixelConvert, OneBitRowsPackMostSignificantBitFirst) {
  std::vector<double> gray;
  // White at x = 0, 3, 6, 9 and 12, so the pattern crosses from the first output byte into the
  // second and ends after five of its bits.
  for (int x = 0; x < 13; ++x) gray.push_back(x % 3 == 0 ? 255 : 0);
  TPxBitmap b = RowImage(px8g, 13, gray);
  b.SetPixelFormat(px1g);
  // 13 bits fill two bytes, and the row is padded to four.
  ASSERT_EQ(b.RowLen(), 4);
  const Byte* row = b.GetScanLine(0);
  EXPECT_EQ(row[0], 0x92);  // 1001 0010
  EXPECT_EQ(row[1], 0x48);  // 0100 1(000)
  EXPECT_EQ(row[2], 0);
  EXPECT_EQ(row[3], 0);
}

TEST(PixelConvert, AlphaChannelSurvivesConversion) {
  TPxBitmap b = RowImage(px24RGB, 2, {1, 2, 3, 4, 5, 6});
  // Pixel 0 is left unwritten on purpose: the 255 expected for it below is the value a new alpha
  // channel starts with.
  b.AlphaChannel().GetScanLine(0)[1] = 40;
  b.AlphaChannel().SetFull(false);
  b.SetPixelFormat(px48RGB);
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.AlphaChannel().GetScanLine(0)[0], 255);
  EXPECT_EQ(b.AlphaChannel().GetScanLine(0)[1], 40);
  EXPECT_FALSE(b.AlphaChannel().Full());
}

TEST(PixelConvert, CmykFormulasMatchTheirDefinition) {
  // Black has K = 0, where R x 255 div K cannot be computed, so the inks are defined as 255,
  // meaning no ink.
  EXPECT_EQ(PxRgbToCmyk(TRGB{0, 0, 0}), (TCMYK{255, 255, 255, 0}));
  EXPECT_EQ(PxCmykToRgb(TCMYK{255, 255, 255, 255}), (TRGB{255, 255, 255}));
  EXPECT_EQ(PxCmykToRgb(TCMYK{255, 255, 255, 0}), (TRGB{0, 0, 0}));
  // The shift arithmetic must agree with true division for every ink and black.
  for (int k = 0; k < 256; ++k)
    for (int v = 0; v < 256; ++v)
      ASSERT_EQ(PxCmykToRgb(TCMYK{Byte(v), 0, 0, Byte(k)}).r, v * k / 255) << v << " " << k;
  // The reciprocal table must agree with true division for every K and value.
  for (int k = 1; k < 256; ++k)
    for (int v = 0; v <= k; ++v) {
      // Green is k and no channel exceeds it, so K must come out as k and M as 255, while red
      // sweeps from 0 to k. With v = 100 and k = 200, C is 25500 div 200 = 127. K = 0 is left out
      // because the expected value divides by it.
      const TCMYK c = PxRgbToCmyk(TRGB{0, Byte(k), Byte(v)});
      ASSERT_EQ(c.c, Byte(v * 255 / k)) << "v " << v << " k " << k;
      ASSERT_EQ(c.m, 255);
      ASSERT_EQ(c.k, k);
    }
}

// ImageMagick's CIELab (D65) as the reference for the sRGB to Lab conversion.
TEST(PixelConvert, LabAgreesWithImageMagick) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert}));
  // Written blue first, so {0, 0, 255} is red; the text passed to ImageMagick below names the
  // channels in red, green, blue order.
  const TRGB colours[] = {{0, 0, 255}, {200, 100, 10}, {30, 20, 10}, {240, 250, 5}, {128, 128, 128}};
  for (const TRGB& c : colours) {
    char spec[64];
    std::snprintf(spec, sizeof spec, "xc:rgb(%d,%d,%d)", c.r, c.g, c.b);
    // The fx values run from 0 to 1, so the format string scales them back: L to 0 to 100, and a
    // and b to signed values around 0.
    const auto result = bwtest::Run(std::string(bwtest::kConvert) + " '" + spec +
                                    "' -colorspace Lab -format '%[fx:r*100] %[fx:g*255-127.5] %[fx:b*255-127.5]' info:");
    ASSERT_EQ(result.exit_code, 0);
    double l = 0, a = 0, b = 0;
    ASSERT_EQ(std::sscanf(result.out.c_str(), "%lf %lf %lf", &l, &a, &b), 3) << result.out;
    const TCIELab lab = PxRgbToLab(c);
    // The stored l is L x 2.55, so the reference is scaled to match; a and b are stored unscaled.
    // The margin of 1 allows for rounding to whole numbers.
    EXPECT_NEAR(lab.l, l * 2.55, 1.0) << spec;
    EXPECT_NEAR(lab.a, a, 1.0) << spec;
    EXPECT_NEAR(lab.b, b, 1.0) << spec;
  }
}

// 8-bit CIELab is coarse, so the round trip is judged where it is perceptual: the colour
// that comes back must have nearly the same CIELab value.
TEST(PixelConvert, LabRoundTripKeepsTheColour) {
  // Steps of 51 give 0, 51, 102, 153, 204 and 255 per channel, 216 colours in all, including
  // black, white and the pure primaries.
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51) {
        const TCIELab lab = PxRgbToLab(TRGB{Byte(b), Byte(g), Byte(r)});
        // Comparing RGB values instead would be too strict: red returns as about R 255, G 2, B 1,
        // although its CIELab value hardly moves.
        const TCIELab again = PxRgbToLab(PxLabToRgb(lab));
        EXPECT_NEAR(again.l, lab.l, 2) << r << "," << g << "," << b;
        EXPECT_NEAR(again.a, lab.a, 2) << r << "," << g << "," << b;
        EXPECT_NEAR(again.b, lab.b, 2) << r << "," << g << "," << b;
      }
}

}  // namespace
