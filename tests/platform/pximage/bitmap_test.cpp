/*
 * Exercises the image container and its mask: memory layout, allocation, resizing, filling,
 * copying and the alpha channel. Many tests start from Gradient, whose pixels hold their own
 * coordinates, so a moved or lost pixel can be told from its value through PixelAt; 1-bit rows are
 * checked bit by bit. Several tests go past the edges, up to INT_MIN and INT_MAX, and look at what
 * is left of the image afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"
#include "tests/platform/pximage/pixel_samples.h"

namespace {

using pxtest::RowImage;
using pxtest::RowSamples;
using pxtest::SetRowSamples;

// A 24-bit image whose pixel (x, y) is B = x, G = y, R = 7.
TPxBitmap Gradient(int w, int h) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Byte* p = b.GetScanLine(y) + 3 * x;
      // The casts wrap above 255, so coordinates stay readable only in images up to 256 pixels a
      // side.
      p[0] = Byte(x);
      p[1] = Byte(y);
      p[2] = 7;
    }
  return b;
}

// Reads 3 bytes a pixel in memory order, blue first, and checks neither format nor bounds: the row
// must exist.
TRGB PixelAt(const TPxBitmap& b, int x, int y) {
  const Byte* p = b.GetScanLine(y) + 3 * x;
  return TRGB{p[0], p[1], p[2]};
}

// The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
bool BitAt(const TPxBitmap& b, int x, int y) { return (b.GetScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1; }

struct FormatLayout {
  TPxPixelFormat pf;
  int width;
  int bits, channels, rowlen;
};

TEST(Bitmap, LayoutOfEveryFormat) {
  // Rows are padded to a multiple of 4 bytes: 33 one-bit pixels take 5 bytes and become 8, three
  // px48RGB pixels take 18 and become 20.
  const FormatLayout table[] = {
      {px1g, 33, 1, 1, 8},      {px8p, 5, 8, 1, 8},        {px8g, 4, 8, 1, 4},
      {px16g, 3, 16, 1, 8},     {px24RGB, 5, 24, 3, 16},   {px32f, 3, 32, 1, 12},
      {pxCMYK, 3, 32, 4, 12},   {px48RGB, 3, 48, 3, 20},   {pxCIELab, 1, 24, 3, 4},
      {px32RGB, 2, 32, 3, 8},
  };
  for (const FormatLayout& f : table) {
    SCOPED_TRACE(int(f.pf));
    TPxBitmap b;
    ASSERT_TRUE(b.Allocate(f.width, 3, f.pf));
    EXPECT_EQ(b.BitCount(), f.bits);
    EXPECT_EQ(b.ChannelCount(), f.channels);
    EXPECT_EQ(b.RowLen(), f.rowlen);
    EXPECT_EQ(b.GetScanLine(1) - b.GetScanLine(0), f.rowlen);
    EXPECT_EQ(b.BitsSize(), size_t(f.rowlen) * 3);
    // New pixels are zero.
    for (size_t i = 0; i < b.BitsSize(); ++i) ASSERT_EQ(b.Bits()[i], 0);
  }
}

TEST(Bitmap, AllocateRefusesWhatItCannotHold) {
  // The image starts with pixels so that the first refusal can be seen to empty it, not only to
  // answer false.
  TPxBitmap b(4, 4, px24RGB);
  EXPECT_FALSE(b.Allocate(INT_MAX, INT_MAX, px48RGB));  // row length overflows
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.Allocate(0, 10, px24RGB));
  EXPECT_FALSE(b.Allocate(10, -1, px24RGB));
  EXPECT_FALSE(b.Allocate(10, 10, pxnull));
#ifndef __SANITIZE_ADDRESS__  // the sanitizer aborts on such a request instead of failing it
  // Far more than any machine has: calloc refuses and the answer is False, no crash.
  EXPECT_FALSE(b.Allocate(40000000, INT_MAX, px48RGB));
#endif
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.GetScanLine(0), nullptr);
}

TEST(Bitmap, AllocateKeepsPixelsWhenNothingChanges) {
  TPxBitmap b = Gradient(5, 4);
  ASSERT_TRUE(b.Allocate(5, 4, px24RGB));
  EXPECT_EQ(PixelAt(b, 3, 2), (TRGB{3, 2, 7}));
  // The same size in another format is a change, and the pixels come back zeroed.
  ASSERT_TRUE(b.Allocate(5, 4, px8g));
  EXPECT_EQ(b.GetScanLine(2)[3], 0);
}

TEST(Bitmap, ScanLinesOutsideTheImageAreNull) {
  TPxBitmap b(3, 2, px8g);
  EXPECT_NE(b.GetScanLine(1), nullptr);
  EXPECT_EQ(b.GetScanLine(2), nullptr);
  EXPECT_EQ(b.GetScanLine(-1), nullptr);
}

TEST(Bitmap, SettingWidthAndHeightKeepsContents) {
  TPxBitmap b = Gradient(6, 5);
  b.SetHeight(8);
  EXPECT_EQ(b.Height(), 8);
  EXPECT_EQ(PixelAt(b, 5, 4), (TRGB{5, 4, 7}));
  EXPECT_EQ(PixelAt(b, 5, 7), (TRGB{0, 0, 0}));
  b.SetWidth(3);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.RowLen(), 12);
  EXPECT_EQ(PixelAt(b, 2, 3), (TRGB{2, 3, 7}));
}

TEST(Bitmap, NarrowingAOneBitImageClearsTheCutPixels) {
  TPxBitmap b(16, 1, px1g);
  b.Fill(clWhite);
  // Only the top five bits of the byte are still pixels. The other three must be cleared, 0xFF to
  // 0xF8, or the old white would return when the image is widened again.
  b.SetWidth(5);
  b.SetWidth(16);
  EXPECT_EQ(b.GetScanLine(0)[0], 0xF8);
  EXPECT_EQ(b.GetScanLine(0)[1], 0x00);
}

TEST(Bitmap, AssignMakesADeepCopy) {
  TPxBitmap a = Gradient(4, 4);
  a.SetPalette(3, TRGB{1, 2, 3});
  a.SetPaletteUsed(9);
  a.AlphaChannel().GetScanLine(1)[1] = 10;
  TPxBitmap b;
  b.Assign(a);
  // The source is changed after the copy; shared storage would let 99 and 20 show up in b.
  a.GetScanLine(0)[0] = 99;
  a.AlphaChannel().GetScanLine(1)[1] = 20;
  EXPECT_EQ(PixelAt(b, 0, 0), (TRGB{0, 0, 7}));
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.AlphaChannel().GetScanLine(1)[1], 10);
  EXPECT_EQ(b.GetPalette(3), (TRGB{1, 2, 3}));
  EXPECT_EQ(b.PaletteUsed(), 9);
  // Assigning an image to itself must not free the pixels before they are copied.
  b.Assign(b);
  EXPECT_EQ(PixelAt(b, 1, 1), (TRGB{1, 1, 7}));
}

TEST(Bitmap, FreeImageEmptiesEverything) {
  TPxBitmap b = Gradient(4, 4);
  // Called for its side effect: the access creates the channel that FreeImage must drop.
  b.AlphaChannel();
  b.FreeImage();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.PixelFormat(), pxnull);
}

TEST(Bitmap, PaletteAccessIsBounded) {
  TPxBitmap b(2, 2, px8p);
  b.SetPalette(255, TRGB{9, 8, 7});
  // 256 and -1 lie outside the 256 entries and are ignored, and reading such an entry gives a
  // default colour.
  b.SetPalette(256, TRGB{1, 1, 1});
  b.SetPalette(-1, TRGB{1, 1, 1});
  EXPECT_EQ(b.GetPalette(255), (TRGB{9, 8, 7}));
  EXPECT_EQ(b.GetPalette(256), TRGB{});
  b.SetPaletteUsed(1000);
  EXPECT_EQ(b.PaletteUsed(), 256);
}

struct FillCase {
  TPxPixelFormat pf;
  TColor color;
  std::vector<double> pixel;  // the samples of one pixel
};

TEST(Bitmap, FillTurnsTheColourIntoEachFormat) {
  // The gray value is (10 * 21 + 100 * 71 + 200 * 8) / 100, rounded down to 89, and 16 bits hold
  // it as 89 * 257 = 22873. The 48-bit samples are likewise 257 times the 8-bit ones: 10 gives
  // 2570.
  const TColor c = RGBToColor(10, 100, 200);
  const FillCase table[] = {
      {px1g, clWhite, {1}},
      {px1g, c, {0}},
      {px8g, c, {89}},
      {px16g, c, {22873}},
      {px24RGB, c, {200, 100, 10}},
      {px32f, clWhite, {1}},
      {pxCMYK, c, {12, 127, 255, 200}},
      {px48RGB, c, {2570, 25700, 51400}},
      {pxCIELab, c, {110, 15, -58}},
      {px32RGB, c, {200, 100, 10, 255}},
  };
  for (const FillCase& f : table) {
    SCOPED_TRACE(int(f.pf));
    TPxBitmap b(11, 3, f.pf);
    b.Fill(f.color);
    for (int y = 0; y < 3; ++y) {
      const std::vector<double> row = RowSamples(b, y);
      for (size_t i = 0; i < row.size(); ++i) ASSERT_EQ(row[i], f.pixel[i % f.pixel.size()]) << i;
    }
  }
}

TEST(Bitmap, FillOfAPaletteImageTakesTheNearestEntry) {
  TPxBitmap b(3, 1, px8p);
  b.SetPalette(0, TRGB{0, 0, 0});
  b.SetPalette(1, TRGB{0, 0, 250});
  b.SetPaletteUsed(2);
  // The colour is 10 off entry 1 in each channel but 240 off black in red, so the index is 1.
  b.Fill(RGBToColor(240, 10, 10));
  EXPECT_EQ(RowSamples(b), (std::vector<double>{1, 1, 1}));
}

TEST(Bitmap, FillRectIsInclusiveAndClipped) {
  TPxBitmap b(20, 4, px1g);
  // The corners are sorted to x 3..18 and y 1..2, both ends included.
  b.FillRect(18, 2, 3, 1, clWhite);  // corners in any order
  b.FillRect(-5, 3, 1, 10, clWhite);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = (y >= 1 && y <= 2 && x >= 3 && x <= 18) || (y == 3 && x <= 1);
      ASSERT_EQ(BitAt(b, x, y), inside) << x << "," << y;
    }
  TPxBitmap c = Gradient(5, 5);
  c.FillRect(1, 1, 2, 3, RGBToColor(1, 2, 3));
  EXPECT_EQ(PixelAt(c, 1, 1), (TRGB{3, 2, 1}));
  EXPECT_EQ(PixelAt(c, 2, 3), (TRGB{3, 2, 1}));
  EXPECT_EQ(PixelAt(c, 3, 3), (TRGB{3, 3, 7}));
  EXPECT_EQ(PixelAt(c, 1, 4), (TRGB{1, 4, 7}));
}

struct ResizeCase {
  TPxHAlign h;
  TPxVAlign v;
  int ox, oy;  // where the old top-left pixel lands
};

TEST(Bitmap, ResizeChangesTheCanvasWithoutScaling) {
  // Centring halves the added space and rounds down: (8 - 4) / 2 = 2 columns and (6 - 3) / 2 = 1
  // row.
  const ResizeCase table[] = {
      {pxhLeft, pxvTop, 0, 0}, {pxhCenter, pxvCenter, 2, 1}, {pxhRight, pxvBottom, 4, 3}};
  for (const ResizeCase& r : table) {
    SCOPED_TRACE(r.ox);
    TPxBitmap b = Gradient(4, 3);
    b.Resize(8, 6, RGBToColor(9, 9, 9), 255, r.h, r.v);
    ASSERT_EQ(b.Width(), 8);
    ASSERT_EQ(b.Height(), 6);
    EXPECT_FALSE(b.HasAlphaChannel());
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool old = x >= r.ox && x < r.ox + 4 && y >= r.oy && y < r.oy + 3;
        const TRGB want = old ? TRGB{Byte(x - r.ox), Byte(y - r.oy), 7} : TRGB{9, 9, 9};
        ASSERT_EQ(PixelAt(b, x, y), want) << x << "," << y;
      }
  }
}

TEST(Bitmap, ResizeGivesTheNewAreaItsAlpha) {
  TPxBitmap b = Gradient(2, 2);
  // Alpha 0 for the new column needs a channel; the opaque border of 255 in the test above needs
  // none.
  b.Resize(3, 2, clWhite, 0);
  ASSERT_TRUE(b.HasAlphaChannel());
  const Byte* a = b.AlphaChannel().GetScanLine(1);
  EXPECT_EQ(a[0], 255);
  EXPECT_EQ(a[1], 255);
  EXPECT_EQ(a[2], 0);
  EXPECT_FALSE(b.AlphaChannel().Full());
  // Shrinking crops.
  b.Resize(1, 1);
  EXPECT_EQ(PixelAt(b, 0, 0), (TRGB{0, 0, 7}));
}

TEST(Bitmap, CopyRectToClipsBothImages) {
  const TPxBitmap src = Gradient(6, 6);
  TPxBitmap dst(4, 4, px24RGB);
  dst.Fill(clWhite);
  // Cutting one side shifts the other: source column -1 is cut, so target column 2 becomes 3;
  // target row -1 is cut, so source row 2 becomes 3.
  EXPECT_TRUE(src.CopyRectTo(dst, -1, 2, 2, -1, 5, 5));
  // Source (0..3, 3..5) lands at (3.., 0..): only x = 3 fits.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool copied = x == 3 && y <= 2;
      const TRGB want = copied ? TRGB{0, Byte(y + 3), 7} : TRGB{255, 255, 255};
      ASSERT_EQ(PixelAt(dst, x, y), want) << x << "," << y;
    }
  TPxBitmap gray(4, 4, px8g);
  EXPECT_FALSE(src.CopyRectTo(gray, 0, 0, 0, 0, 2, 2));
}

TEST(Bitmap, CopyRectToMovesBitsAtAnyOffset) {
  TPxBitmap src(16, 1, px1g);
  src.GetScanLine(0)[0] = 0xA5;
  src.GetScanLine(0)[1] = 0x3C;
  TPxBitmap dst(20, 1, px1g);
  // The offsets 3 and 5 fall on different bit positions and the ten bits cross byte edges in both
  // images, so whole bytes cannot be copied.
  ASSERT_TRUE(src.CopyRectTo(dst, 3, 0, 5, 0, 10, 1));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BitAt(dst, 5 + i, 0), BitAt(src, 3 + i, 0)) << i;
  EXPECT_FALSE(BitAt(dst, 4, 0) || BitAt(dst, 15, 0));
}

TEST(Bitmap, CopyRectToWithinOneImageUsesTheOriginalPixels) {
  TPxBitmap b = Gradient(6, 1);
  // Source and target overlap by four pixels. A plain copy from left to right would read pixels
  // already overwritten and spread pixel 0 over the row.
  ASSERT_TRUE(b.CopyRectTo(b, 0, 0, 1, 0, 5, 1));
  for (int x = 1; x < 6; ++x) EXPECT_EQ(PixelAt(b, x, 0).b, x - 1);
}

TEST(Bitmap, CopyRectToCarriesTheAlphaChannel) {
  TPxBitmap src = Gradient(3, 3);
  src.AlphaChannel().Bits()[0] = 5;
  // The alpha byte was written straight to memory, so the flag is set by hand.
  src.AlphaChannel().SetFull(false);
  TPxBitmap dst(3, 3, px24RGB);
  ASSERT_TRUE(src.CopyRectTo(dst, 0, 0, 1, 1, 2, 2));
  ASSERT_TRUE(dst.HasAlphaChannel());
  EXPECT_EQ(dst.AlphaChannel().GetScanLine(1)[1], 5);
  EXPECT_EQ(dst.AlphaChannel().GetScanLine(0)[0], 255);
  EXPECT_FALSE(dst.AlphaChannel().Full());
}

TEST(Bitmap, AlphaChannelIsCreatedOpaqueOnFirstAccess) {
  TPxBitmap b = Gradient(3, 2);
  EXPECT_FALSE(b.HasAlphaChannel());
  TPxBitmap& a = b.AlphaChannel();
  EXPECT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(a.PixelFormat(), px8g);
  EXPECT_EQ(a.Width(), 3);
  EXPECT_EQ(a.Height(), 2);
  EXPECT_TRUE(a.Full());
  for (int y = 0; y < 2; ++y) EXPECT_EQ(RowSamples(a, y), (std::vector<double>{255, 255, 255}));
  a.GetScanLine(1)[2] = 0;
  a.SyncFull();
  EXPECT_FALSE(a.Full());
  // A new size keeps the channel, opaque again.
  ASSERT_TRUE(b.Allocate(4, 4, px24RGB));
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.AlphaChannel().Width(), 4);
  EXPECT_TRUE(b.AlphaChannel().Full());
  b.RemoveAlphaChannel();
  EXPECT_FALSE(b.HasAlphaChannel());
}

struct MergeCase {
  TPxPixelFormat pf;
  std::vector<double> pixel;     // one pixel
  std::vector<double> expected;  // after merging over white at alpha 51 (20 %)
};

TEST(Bitmap, RemovingAlphaWithMergeBlendsOverTheBackground) {
  // At alpha 51 the weights are 0.2 for the image and 0.8 for white: 100 gives 20 + 204 = 224, and
  // the 16-bit 1000 gives 200 + 52428 = 52628. A 1-bit 0 comes to 0.8 and rounds to 1.
  const MergeCase table[] = {
      {px8g, {0}, {204}},
      {px24RGB, {0, 100, 255}, {204, 224, 255}},
      {px16g, {0}, {52428}},
      {px48RGB, {0, 65535, 1000}, {52428, 65535, 52628}},
      {pxCMYK, {0, 0, 0, 0}, {204, 204, 204, 204}},
      {px32f, {0}, {0.8}},
      {px1g, {0}, {1}},
  };
  for (const MergeCase& m : table) {
    SCOPED_TRACE(int(m.pf));
    TPxBitmap b = RowImage(m.pf, 2, [&] {
      std::vector<double> two = m.pixel;
      two.insert(two.end(), m.pixel.begin(), m.pixel.end());
      return two;
    }());
    // Creating the channel makes both pixels opaque; only the first is then lowered, so the second
    // must come out unchanged.
    b.AlphaChannel().GetScanLine(0)[0] = 51;
    b.RemoveAlphaChannel(true, clWhite);
    EXPECT_FALSE(b.HasAlphaChannel());
    const std::vector<double> row = RowSamples(b);
    const size_t n = m.pixel.size();
    for (size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(row[i], m.expected[i], 1e-5) << i;
      EXPECT_EQ(row[n + i], m.pixel[i]) << "opaque pixel " << i;
    }
  }
}

TEST(Bitmap, CopyFromMaskFillsTheAlphaChannel) {
  TPxBitmap b = Gradient(3, 2);
  TPxMask full(3, 2);
  b.CopyFromTPxMask(full);
  EXPECT_TRUE(b.AlphaChannel().Full());
  TPxMask mask(3, 2);
  mask.SetPixel(2, 1, 17);
  b.CopyFromTPxMask(mask);
  EXPECT_EQ(b.AlphaChannel().GetScanLine(1)[2], 17);
  EXPECT_FALSE(b.AlphaChannel().Full());
  // A mask of another size: the overlap is taken, the rest is opaque.
  TPxMask small(1, 1);
  small.Fill(3);
  b.CopyFromTPxMask(small);
  EXPECT_EQ(RowSamples(b.AlphaChannel(), 0), (std::vector<double>{3, 255, 255}));
  EXPECT_EQ(RowSamples(b.AlphaChannel(), 1), (std::vector<double>{255, 255, 255}));
}

TEST(Bitmap, EmptyImagesIgnoreDrawing) {
  TPxBitmap b;
  b.Fill(clWhite);
  b.FillRect(0, 0, 10, 10, clWhite);
  b.SetWidth(10);
  // An empty image has no pixels to convert but still takes the format.
  b.SetPixelFormat(px8g);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.PixelFormat(), px8g);
  TPxBitmap src = Gradient(2, 2);
  TPxBitmap empty;
  EXPECT_FALSE(src.CopyRectTo(empty, 0, 0, 0, 0, 2, 2));
}

// Coordinates from damaged files must neither overflow nor write outside the image.
TEST(Bitmap, ExtremeCoordinatesAreClipped) {
  TPxBitmap b = Gradient(4, 4);
  b.FillRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, clBlack);
  EXPECT_EQ(PixelAt(b, 3, 3), (TRGB{0, 0, 0}));
  const TPxBitmap src = Gradient(4, 4);
  // The source range ends before column 0, since INT_MIN + INT_MAX = -1, so nothing is copied;
  // this still counts as success.
  EXPECT_TRUE(src.CopyRectTo(b, INT_MIN, 0, 0, 0, INT_MAX, INT_MAX));
  EXPECT_TRUE(src.CopyRectTo(b, 2, 2, INT_MAX - 1, 0, INT_MAX, INT_MAX));
  // Source (1..3, 1..3) lands at (0..2, 0..2), so target (2, 2) holds source pixel (3, 3).
  EXPECT_TRUE(src.CopyRectTo(b, 1, 1, 0, 0, INT_MAX, INT_MAX));
  EXPECT_EQ(PixelAt(b, 0, 0), (TRGB{1, 1, 7}));
  EXPECT_EQ(PixelAt(b, 2, 2), (TRGB{3, 3, 7}));
  b.SetWidth(INT_MAX);
  EXPECT_EQ(b.Width(), 4) << "a size that cannot be held leaves the image as it was";
  b.Resize(INT_MAX, INT_MAX);
  EXPECT_EQ(b.Width(), 4);
}

TEST(Mask, AllocatesFillsAndIgnoresPixelsOutside) {
  TPxMask m;
  EXPECT_FALSE(m.AllocateBits(0, 5));
  ASSERT_TRUE(m.AllocateBits(4, 3, 0));
  EXPECT_FALSE(m.Full());
  m.Fill(255);
  EXPECT_TRUE(m.Full());
  // No SyncFull call is needed after SetPixel: one pixel below 255 is enough to end Full.
  m.SetPixel(3, 2, 7);
  m.SetPixel(4, 2, 9);
  m.SetPixel(-1, 0, 9);
  EXPECT_EQ(m.GetPixel(3, 2), 7);
  EXPECT_EQ(m.GetScanLine(2)[3], 7);
  EXPECT_EQ(m.GetScanLine(3), nullptr);
  EXPECT_FALSE(m.Full());
}

}  // namespace
