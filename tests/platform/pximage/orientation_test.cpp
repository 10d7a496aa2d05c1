/*
 * Checks PxApplyExifOrientation, which turns a bitmap in place, against three independent answers:
 * a table written by hand, a coordinate mapping applied to random pixels in ten formats, and
 * ImageMagick's result for the same picture. The mapping runs backwards, from an output pixel to
 * its source, so it needs the sides of the unturned image. Each case turns a fresh bitmap, since
 * the call overwrites its input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/orientation.h"
#include "tests/platform/pximage/netpbm_io.h"
#include "tests/platform/pximage/pixel_samples.h"
#include "tests/support/test_support.h"

namespace {

using pxtest::RowSamples;

struct TurnCase {
  int orientation;
  int width, height;
  std::vector<std::vector<double>> rows;
};

// The image 1 2 3 / 4 5 6 as each orientation tag shows it upright.
TEST(Orientation, EachTagTurnsTheImageUpright) {
  // Tags 5 to 8 swap width and height, so 3 x 2 becomes 2 x 3. The last two rows use tags outside
  // 1 to 8: the call must still return true and leave the image as it was.
  const TurnCase table[] = {
      {1, 3, 2, {{1, 2, 3}, {4, 5, 6}}},
      {2, 3, 2, {{3, 2, 1}, {6, 5, 4}}},
      {3, 3, 2, {{6, 5, 4}, {3, 2, 1}}},
      {4, 3, 2, {{4, 5, 6}, {1, 2, 3}}},
      {5, 2, 3, {{1, 4}, {2, 5}, {3, 6}}},
      {6, 2, 3, {{4, 1}, {5, 2}, {6, 3}}},
      {7, 2, 3, {{6, 3}, {5, 2}, {4, 1}}},
      {8, 2, 3, {{3, 6}, {2, 5}, {1, 4}}},
      {0, 3, 2, {{1, 2, 3}, {4, 5, 6}}},
      {9, 3, 2, {{1, 2, 3}, {4, 5, 6}}},
  };
  for (const TurnCase& t : table) {
    SCOPED_TRACE(t.orientation);
    TPxBitmap b(3, 2, px8g);
    pxtest::SetRowSamples(b, {1, 2, 3}, 0);
    pxtest::SetRowSamples(b, {4, 5, 6}, 1);
    ASSERT_TRUE(PxApplyExifOrientation(b, t.orientation));
    ASSERT_EQ(b.Width(), t.width);
    ASSERT_EQ(b.Height(), t.height);
    for (int y = 0; y < t.height; ++y) EXPECT_EQ(RowSamples(b, y), t.rows[size_t(y)]) << "row " << y;
  }
}

// Where output pixel (x, y) comes from in a w x h input.
void SourceOf(int orientation, int w, int h, int x, int y, int& sx, int& sy) {
  // w and h are the input's sides even for tags 5 to 8, where x runs up to h and y up to w. Tag 6
  // on the 3 x 2 image 1 2 3 / 4 5 6: output (0, 0) takes sx = 0 and sy = 2 - 1 - 0 = 1, which is
  // the 4.
  switch (orientation) {
    case 2: sx = w - 1 - x; sy = y; break;
    case 3: sx = w - 1 - x; sy = h - 1 - y; break;
    case 4: sx = x; sy = h - 1 - y; break;
    case 5: sx = y; sy = x; break;
    case 6: sx = y; sy = h - 1 - x; break;
    case 7: sx = w - 1 - y; sy = h - 1 - x; break;
    case 8: sx = w - 1 - y; sy = x; break;
    default: sx = x; sy = y;
  }
}

// The leftmost pixel sits in the top bit: x = 10 reads byte 1 shifted right by 5.
bool BitAt(const TPxBitmap& b, int x, int y) { return (b.GetScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1; }

// Every format, every tag, with the alpha channel: each output pixel carries exactly the
// bytes of its source pixel. The size spans several of the turn's tiles.
TEST(Orientation, EveryFormatAndTheAlphaChannelTurnTogether) {
  const TPxPixelFormat formats[] = {px1g, px8p, px8g, px16g, px24RGB, px32f,
                                    pxCMYK, px48RGB, pxCIELab, px32RGB};
  std::mt19937 random(7);
  // Neither side is a multiple of 8, so 1-bit rows end inside a byte both before and after a
  // quarter turn.
  const int w = 70, h = 131;
  for (TPxPixelFormat pf : formats) {
    TPxBitmap original(w, h, pf);
    for (size_t i = 0; i < original.BitsSize(); ++i) original.Bits()[i] = Byte(random());
    TPxBitmap& alpha = original.AlphaChannel();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) alpha.GetScanLine(y)[x] = Byte(x * 3 + y);
    alpha.SetFull(false);
    original.SetPalette(5, TRGB{1, 2, 3});
    // This is 0 for px1g, and comparing zero bytes would pass for anything, hence the BitAt branch
    // below. Other formats are compared as bytes, since random px32f bits may be NaN, which does
    // not equal itself.
    const int bytes = original.BitCount() / 8;
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE("format " + std::to_string(int(pf)) + " orientation " + std::to_string(o));
      TPxBitmap b(original);
      ASSERT_TRUE(PxApplyExifOrientation(b, o));
      ASSERT_EQ(b.PixelFormat(), pf);
      ASSERT_EQ(b.GetPalette(5), (TRGB{1, 2, 3}));
      ASSERT_TRUE(b.HasAlphaChannel());
      EXPECT_FALSE(b.AlphaChannel().Full());
      ASSERT_EQ(b.AlphaChannel().Width(), b.Width());
      for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
          int sx, sy;
          SourceOf(o, w, h, x, y, sx, sy);
          if (pf == px1g) {
            ASSERT_EQ(BitAt(b, x, y), BitAt(original, sx, sy)) << x << "," << y;
          } else {
            ASSERT_EQ(std::memcmp(b.GetScanLine(y) + x * bytes,
                                  original.GetScanLine(sy) + sx * bytes, size_t(bytes)), 0)
                << x << "," << y;
          }
          ASSERT_EQ(b.AlphaChannel().GetScanLine(y)[x], original.AlphaChannel().GetScanLine(sy)[sx]);
        }
    }
  }
}

// ImageMagick's own reading of the tags as the reference.
TEST(Orientation, AgreesWithImageMagickAutoOrient) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert}));
  const char* names[] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  bwtest::TempDir dir;
  TPxBitmap original(5, 3, px24RGB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      Byte* p = original.GetScanLine(y) + 3 * x;
      p[0] = Byte(40 * x);
      p[1] = Byte(80 * y);
      p[2] = Byte(10 + x + 5 * y);
    }
  const std::string in = dir.file("in.ppm");
  ASSERT_TRUE(pxtest::WritePpm(original, in));
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(names[o]);
    const std::string out = dir.file("out" + std::to_string(o) + ".ppm");
    // A PPM holds no orientation tag, so -orient must set it before -auto-orient acts on it.
    const auto r = bwtest::Run(std::string(bwtest::kConvert) + " " + bwtest::Quote(in) + " -orient " +
                               names[o] + " -auto-orient " + bwtest::Quote(out));
    ASSERT_EQ(r.exit_code, 0);
    const TPxBitmap reference = pxtest::ReadPpm(out);
    ASSERT_FALSE(reference.IsEmpty());
    TPxBitmap b(original);
    ASSERT_TRUE(PxApplyExifOrientation(b, o));
    ASSERT_EQ(b.Width(), reference.Width());
    ASSERT_EQ(b.Height(), reference.Height());
    for (int y = 0; y < b.Height(); ++y)
      EXPECT_EQ(std::memcmp(b.GetScanLine(y), reference.GetScanLine(y), size_t(b.Width()) * 3), 0)
          << "row " << y;
  }
}

// Tag 6 would swap the sides, but with no pixels there is nothing to turn and the call must still
// report success.
TEST(Orientation, EmptyImageStaysEmpty) {
  TPxBitmap b;
  EXPECT_TRUE(PxApplyExifOrientation(b, 6));
  EXPECT_TRUE(b.IsEmpty());
}

}  // namespace
