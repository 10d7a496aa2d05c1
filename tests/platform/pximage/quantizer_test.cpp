/*
 * Checks how TPxQuantizer turns an image into a palette of limited size and maps colours to its
 * entries. Small one-row images pin the exact cases, such as few colours, gray ramps and an image
 * with its own palette. A smooth picture with more colours than fit then exercises the reduction,
 * measured as mean squared error against ImageMagick's result. The quantizer is built from the
 * image first and asked for indexes afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/quantizer.h"
#include "tests/platform/pximage/netpbm_io.h"
#include "tests/platform/pximage/pixel_samples.h"
#include "tests/support/test_support.h"

namespace {

using pxtest::RowImage;

TEST(Quantizer, FewColoursGiveAnExactPaletteInTheOrderMet) {
  // Samples are blue, green, red. Pixel 2 repeats pixel 0 and pixel 4 repeats pixel 1, so the six
  // pixels give four entries.
  const TPxBitmap b = RowImage(px24RGB, 6, {9, 9, 9, 1, 2, 3, 9, 9, 9, 250, 0, 0, 1, 2, 3, 0, 0, 0});
  TRGB palette[16];
  // Filled with a colour that is not expected back, so the black check on entries 4 to 15 proves
  // the quantizer wrote them.
  std::fill(palette, palette + 16, TRGB{7, 7, 7});
  const TPxQuantizer q(b, palette, 16);
  EXPECT_FALSE(q.Grayscale());
  ASSERT_EQ(q.ColorCount(), 4);
  const TRGB want[] = {{9, 9, 9}, {1, 2, 3}, {250, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(palette[i], want[i]) << i;
    EXPECT_EQ(q.GetRGBIndex(want[i]), i);
  }
  for (int i = 4; i < 16; ++i) EXPECT_EQ(palette[i], TRGB{}) << "unused entries are black";
  // A colour not in the image: the nearest entry.
  EXPECT_EQ(q.GetRGBIndex(TRGB{240, 10, 5}), 2);
}

struct RampCase {
  int n;
  std::vector<int> entries;  // the first entries of the ramp
  int level, index;          // a gray level and the index it maps to
};

TEST(Quantizer, GrayImagesGetTheGrayRamp) {
  // Entry i of the expected ramp is i * 256 / n, rounded: 0, 85 and 171 for n = 3. The ramp stops
  // short of 255, so level 200 goes to entry 2.
  const RampCase table[] = {
      {256, {0, 1, 2, 3}, 77, 77},
      {16, {0, 16, 32, 48}, 100, 6},  // 96 is nearer than 112
      {3, {0, 85, 171}, 200, 2},
      {2, {0, 128}, 63, 0},
      {1, {0}, 255, 0},
  };
  for (const RampCase& r : table) {
    SCOPED_TRACE(r.n);
    // Only three levels occur, yet n entries are expected: the ramp follows the requested count,
    // not the levels in the image.
    const TPxBitmap b = RowImage(px8g, 3, {0, 200, 17});
    const TPxQuantizer q(b, nullptr, r.n);
    EXPECT_TRUE(q.Grayscale());
    ASSERT_EQ(q.ColorCount(), r.n);
    for (size_t i = 0; i < r.entries.size(); ++i) {
      const Byte v = Byte(r.entries[i]);
      EXPECT_EQ(q.Palette()[i], (TRGB{v, v, v})) << i;
    }
    EXPECT_EQ(q.GetRGBIndex(TRGB{Byte(r.level), Byte(r.level), Byte(r.level)}), r.index);
  }
}

TEST(Quantizer, ColourImagesOfGrayPixelsAreGray) {
  const TPxBitmap gray = RowImage(px24RGB, 2, {5, 5, 5, 90, 90, 90});
  EXPECT_TRUE(TPxQuantizer(gray, nullptr, 256).Grayscale());
  const TPxBitmap colour = RowImage(px24RGB, 2, {5, 5, 5, 90, 90, 91});
  EXPECT_FALSE(TPxQuantizer(colour, nullptr, 256).Grayscale());
  const TPxBitmap bits = RowImage(px1g, 2, {1, 0});
  EXPECT_TRUE(TPxQuantizer(bits, nullptr, 256).Grayscale());
}

TEST(Quantizer, PaletteImagesKeepTheirOwnPalette) {
  // The pixels use only indexes 2 and 0. Entry 1 must survive and red must stay at index 2, which
  // a palette collected from the pixels would not give.
  TPxBitmap b = RowImage(px8p, 2, {2, 0});
  b.SetPalette(0, TRGB{0, 0, 200});
  b.SetPalette(1, TRGB{0, 200, 0});
  b.SetPalette(2, TRGB{200, 0, 0});
  b.SetPaletteUsed(3);
  TRGB palette[4];
  const TPxQuantizer q(b, palette, 4);
  ASSERT_EQ(q.ColorCount(), 3);
  EXPECT_EQ(palette[1], (TRGB{0, 200, 0}));
  EXPECT_EQ(q.GetRGBIndex(TRGB{200, 0, 0}), 2);
}

TEST(Quantizer, ColourCountIsClampedToOneTo256) {
  const TPxBitmap b = RowImage(px24RGB, 2, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(TPxQuantizer(b, nullptr, 0).ColorCount(), 1);
  EXPECT_EQ(TPxQuantizer(b, nullptr, 1000).ColorCount(), 2);
}

// A smooth, many-coloured picture (more colours than any palette holds).
TPxBitmap Picture(int w, int h) {
  // Both sides must be at least 2, because the ramps divide by w - 1 and h - 1. The sine term
  // stays between 0.5 and 254.5, so it fits a Byte.
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Byte* p = b.GetScanLine(y) + 3 * x;
      p[0] = Byte(255.0 * x / (w - 1));
      p[1] = Byte(127.5 + 127.0 * std::sin(x * 0.05 + y * 0.03));
      p[2] = Byte(255.0 * y / (h - 1));
    }
  return b;
}

// The size of a sets the loops, so b must be at least as large, and both must have 24-bit rows. An
// empty a would divide zero by zero.
double MeanSquaredError(const TPxBitmap& a, const TPxBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x) {
      const double d = double(a.GetScanLine(y)[x]) - double(b.GetScanLine(y)[x]);
      sum += d * d;
    }
  return sum / (double(a.Width()) * a.Height() * 3);
}

// ImageMagick's colour reduction (without dithering) sets the bar for the median cut.
TEST(Quantizer, ReducedPaletteIsAsGoodAsImageMagicks) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert}));
  bwtest::TempDir dir;
  const TPxBitmap picture = Picture(160, 120);
  for (int n : {16, 64, 256}) {
    SCOPED_TRACE(n);
    const std::string in = dir.file("in.ppm"), out = dir.file("out.ppm");
    ASSERT_TRUE(pxtest::WritePpm(picture, in));
    // +dither switches dithering off, so the error reflects the choice of palette and not a spread
    // pattern.
    const auto r = bwtest::Run(std::string(bwtest::kConvert) + " " + bwtest::Quote(in) +
                               " +dither -colors " + std::to_string(n) + " " + bwtest::Quote(out));
    ASSERT_EQ(r.exit_code, 0);
    const TPxBitmap reference = pxtest::ReadPpm(out);
    ASSERT_FALSE(reference.IsEmpty());

    const TPxQuantizer q(picture, nullptr, n);
    EXPECT_FALSE(q.Grayscale());
    EXPECT_EQ(q.ColorCount(), n);
    TPxBitmap mapped(picture.Width(), picture.Height(), px24RGB);
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const Byte* p = picture.GetScanLine(y) + 3 * x;
        const int index = q.GetRGBIndex(TRGB{p[0], p[1], p[2]});
        ASSERT_GE(index, 0);
        ASSERT_LT(index, n);
        const TRGB c = q.Palette()[size_t(index)];
        Byte* m = mapped.GetScanLine(y) + 3 * x;
        m[0] = c.b;
        m[1] = c.g;
        m[2] = c.r;
      }
    const double ours = MeanSquaredError(picture, mapped);
    const double theirs = MeanSquaredError(picture, reference);
    RecordProperty("mse_" + std::to_string(n), std::to_string(ours) + " vs " + std::to_string(theirs));
    // A quarter more error than the reference is allowed: if ImageMagick reaches 40, up to 50
    // passes.
    EXPECT_LE(ours, theirs * 1.25) << "ours " << ours << ", ImageMagick " << theirs;
  }
}

// Mapping a row gives the same indexes as asking colour by colour.
TEST(Quantizer, MapRowAgreesWithGetRGBIndex) {
  const TPxBitmap picture = Picture(64, 8);
  const TPxQuantizer q(picture, nullptr, 32);
  std::vector<Byte> indexes(64);
  for (int y = 0; y < 8; ++y) {
    q.MapRow(picture.GetScanLine(y), indexes.data(), 64);
    for (int x = 0; x < 64; ++x) {
      const Byte* p = picture.GetScanLine(y) + 3 * x;
      ASSERT_EQ(indexes[size_t(x)], q.GetRGBIndex(TRGB{p[0], p[1], p[2]}));
    }
  }
}

}  // namespace
