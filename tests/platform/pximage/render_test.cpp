// Drawing one image into another: clipping, scaling only what is visible, format
// conversion, and blending with alpha, transparency, opacity and the render operations.
#include <gtest/gtest.h>

#include <string>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/render.h"
#include "platform/pximage/resample.h"

namespace {

// The byte wraps on purpose, and the x / 5 * y term keeps rows from being plain shifts of one
// another, so a copy from the wrong offset shows up.
TPxBitmap Pattern(int w, int h) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) b.GetScanLine(y)[x] = Byte((x * 29 + y * 13) ^ (x / 5 * y));
  return b;
}

// Valid for 24-bit rows only, whose bytes lie in TRGB's order of blue, green, red. The coordinates
// are not checked.
TRGB Px(const TPxBitmap& b, int x, int y) { return reinterpret_cast<const TRGB*>(b.GetScanLine(y))[x]; }

TPxBitmap Solid(int w, int h, TColor c) {
  TPxBitmap b(w, h, px24RGB);
  b.Fill(c);
  return b;
}

TEST(Render, SameSizeCopiesTheRectangleClippedToTheDestination) {
  const TPxBitmap src = Pattern(20, 10);
  TPxBitmap dst = Solid(8, 8, clBlack);
  // The target covers columns -2 to 3 and rows 3 to 8, of which columns 0 to 3 and rows 3 to 7 are
  // visible. Clipping two columns on the left must advance the source too: destination (0, 3)
  // shows source (6, 1). With equal sizes the Lanczos filter must leave the pixels exact.
  RenderToTPxBitmap(src, dst, -2, 3, 6, 6, 4, 1, 6, 6, rfLanczos3);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x < 4 && y >= 3;
      EXPECT_EQ(Px(dst, x, y), inside ? Px(src, x + 2 + 4, y - 3 + 1) : TRGB{}) << x << "," << y;
    }
}

// A zoomed view draws a window of a huge virtual image: the visible part is exactly that part
// of the whole scaled image, and nothing beyond the visible part is computed.
TEST(Render, ScaledDrawingMatchesTheResampledImage) {
  const TPxBitmap src = Pattern(40, 30);
  TPxBitmap whole;
  ASSERT_TRUE(ResampleBitmap(src, whole, 160, 120, rfMitchell));
  TPxBitmap view = Solid(50, 40, clBlack);
  // The image is enlarged four times and placed at (-70, -33), so the view shows columns 70 to 119
  // and rows 33 to 72 of the whole result.
  RenderToTPxBitmap(src, view, -70, -33, 160, 120, 0, 0, 40, 30, rfMitchell);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(Px(view, x, y), Px(whole, x + 70, y + 33)) << x << "," << y;

  TPxBitmap tiny = Pattern(10, 10);
  TPxBitmap screen = Solid(64, 48, clBlack);
  // Screen pixel 0 lies 500000000 into the scaled image, and divided by the zoom of 10^8 that is
  // source pixel 5. The other 63 columns stay inside the same source pixel. Computing the whole
  // target would take 10^18 pixels.
  RenderToTPxBitmap(tiny, screen, -500000000, -500000000, 1000000000, 1000000000, 0, 0, 10, 10, rfNone);
  EXPECT_EQ(Px(screen, 0, 0), Px(tiny, 5, 5));  // the centre of a 10^8 zoom
  EXPECT_EQ(Px(screen, 63, 47), Px(tiny, 5, 5));
}

TEST(Render, SourceRectangleBeyondTheSourceShrinksTheDestinationInProportion) {
  const TPxBitmap src = Pattern(10, 10);
  TPxBitmap dst = Solid(30, 30, clBlack);
  // The scale stays at two, so the five existing columns fill destination columns 0 to 9 and
  // column 10 stays black. Stretching them over all 20 columns would be wrong.
  RenderToTPxBitmap(src, dst, 0, 0, 20, 20, 5, 0, 10, 10, rfNone);  // columns 5..14, only 5..9 exist
  EXPECT_EQ(Px(dst, 0, 0), Px(src, 5, 0));
  EXPECT_EQ(Px(dst, 9, 19), Px(src, 9, 9));
  EXPECT_EQ(Px(dst, 10, 0), TRGB{});
  RenderToTPxBitmap(src, dst, 0, 0, 20, 20, 10, 0, 10, 10, rfNone);  // nothing of it exists
  // A target of zero width must draw nothing either; the check below covers this call and the one
  // before.
  RenderToTPxBitmap(src, dst, 0, 0, 0, 20, 0, 0, 10, 10, rfNone);
  EXPECT_EQ(Px(dst, 10, 0), TRGB{});
}

TEST(Render, ConvertsToTheDestinationFormat) {
  TPxBitmap gray(4, 4, px8g);
  gray.Fill(RGBToColor(90, 90, 90));
  TPxBitmap dst = Solid(4, 4, clBlack);
  RenderToTPxBitmap(gray, dst, 0, 0, 4, 4, 0, 0, 4, 4, rfTriangle);
  EXPECT_EQ(Px(dst, 3, 3), (TRGB{90, 90, 90}));

  TPxBitmap pal(4, 1, px8p);
  pal.SetPalette(0, TRGB{0, 0, 0});
  pal.SetPalette(1, TRGB{0, 0, 250});
  pal.SetPaletteUsed(2);
  // The colour is 240 red with 10 green and 10 blue, far closer to the red entry than to black. It
  // must map to index 1 without adding an entry to the palette.
  RenderToTPxBitmap(Solid(2, 1, RGBToColor(240, 10, 10)), pal, 2, 0, 2, 1, 0, 0, 2, 1, rfNone);
  EXPECT_EQ(pal.GetScanLine(0)[1], 0);
  EXPECT_EQ(pal.GetScanLine(0)[2], 1);  // nearest entry of its own palette
  EXPECT_EQ(pal.PaletteUsed(), 2);
}

// The expected value is 200 * (transparency / 255) * opacity * (alpha / 255). With transparency
// and alpha both 128 and opacity 1 that is about 50.
struct MixCase {
  int transparency;
  double opacity;
  Byte alpha;  // of the source
  Byte expected;  // over a back of 0 with a front of 200
};

class RenderMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(RenderMix, MixesByAlphaTransparencyAndOpacity) {
  const MixCase c = GetParam();
  TPxBitmap front = Solid(3, 2, RGBToColor(200, 200, 200));
  front.AlphaChannel().Fill(RGBToColor(c.alpha, c.alpha, c.alpha));
  TPxBitmap back = Solid(3, 2, clBlack);
  RenderToTPxBitmapEx(front, back, 0, 0, 3, 2, 0, 0, 3, 2, c.transparency, rfNone, roNormal, c.opacity);
  EXPECT_NEAR(Px(back, 1, 1).g, c.expected, 1);
}

// Transparency 256 and -5 lie outside the range and must act as 255 and 0.
INSTANTIATE_TEST_SUITE_P(Coverage, RenderMix,
                         ::testing::Values(MixCase{255, 1.0, 255, 200}, MixCase{256, 1.0, 255, 200},
                                           MixCase{0, 1.0, 255, 0}, MixCase{255, 0.5, 255, 100},
                                           MixCase{255, 1.0, 128, 100}, MixCase{128, 1.0, 128, 50},
                                           MixCase{255, 1.0, 0, 0}, MixCase{-5, 2.0, 255, 0}));

struct OpCase {
  TPxRenderOperation op;
  TRGB back, front, expected;
};

class RenderOperations : public ::testing::TestWithParam<OpCase> {};

TEST_P(RenderOperations, CombineBackAndFront) {
  const OpCase c = GetParam();
  TPxBitmap front(1, 2, px24RGB), back(1, 2, px24RGB);
  for (int y = 0; y < 2; ++y) {
    reinterpret_cast<TRGB*>(front.GetScanLine(y))[0] = c.front;
    reinterpret_cast<TRGB*>(back.GetScanLine(y))[0] = c.back;
  }
  // Full transparency value and opacity let the result of the operation replace the back entirely,
  // so the expected colours need no blending. Only row 0 is checked, which is what separates the
  // even and odd stereo cases.
  RenderToTPxBitmapEx(front, back, 0, 0, 1, 2, 0, 0, 1, 2, 255, rfNone, c.op, 1.0);
  EXPECT_EQ(Px(back, 0, 0), c.expected);
}

// Colours are listed blue, green, red, so roRed changes the third number. roAdd clamps 100 + 200
// to 255, roSub takes the absolute difference (30 and 100 give 70), roAverage rounds 127.5 down,
// and roSubtractive adds and takes off 255, stopping at zero: 200 + 100 gives 45.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderOperations,
    ::testing::Values(OpCase{roNormal, {1, 2, 3}, {7, 8, 9}, {7, 8, 9}},
                      OpCase{roAdd, {100, 200, 0}, {200, 50, 0}, {255, 250, 0}},
                      OpCase{roSub, {100, 30, 0}, {30, 100, 0}, {70, 70, 0}},
                      OpCase{roMul, {255, 128, 0}, {128, 255, 77}, {128, 128, 0}},
                      OpCase{roScreen, {0, 255, 128}, {77, 77, 255}, {77, 255, 255}},
                      OpCase{roMAX, {10, 200, 5}, {20, 100, 5}, {20, 200, 5}},
                      OpCase{roMIN, {10, 200, 5}, {20, 100, 5}, {10, 100, 5}},
                      OpCase{roAverage, {10, 200, 0}, {20, 100, 255}, {15, 150, 127}},
                      OpCase{roXOR, {0xF0, 0x0F, 0}, {0xFF, 0xFF, 0}, {0x0F, 0xF0, 0}},
                      OpCase{roSubtractive, {200, 100, 0}, {100, 100, 0}, {45, 0, 0}},
                      OpCase{roRed, {1, 2, 3}, {7, 8, 9}, {1, 2, 9}},
                      OpCase{roBlue, {1, 2, 3}, {7, 8, 9}, {7, 2, 3}},
                      OpCase{roStereoColor, {1, 2, 3}, {7, 8, 9}, {7, 8, 3}},
                      OpCase{roStereoEven, {1, 2, 3}, {7, 8, 9}, {7, 8, 9}},  // row 0 is even
                      OpCase{roStereoOdd, {1, 2, 3}, {7, 8, 9}, {1, 2, 3}},
                      OpCase{roLuminosityAdvanced, {0, 0, 255}, {128, 128, 128}, {74, 74, 255}}));

TEST(Render, DestinationAlphaGainsTheDrawnCoverage) {
  TPxBitmap back = Solid(2, 2, clBlack);
  back.AlphaChannel().Fill(clBlack);  // fully transparent
  TPxBitmap front = Solid(2, 2, clWhite);
  // White at 128 of 255 over transparent black raises both the alpha and the colour from 0 to
  // about 128.
  RenderToTPxBitmapEx(front, back, 0, 0, 2, 2, 0, 0, 2, 2, 128, rfNone, roNormal, 1.0);
  EXPECT_NEAR(back.AlphaChannel().GetScanLine(1)[1], 128, 1);
  EXPECT_NEAR(Px(back, 1, 1).r, 128, 1);
}

// Blending into a format without direct rows goes through colour and back, leaving the rest
// of the image, its palette and its alpha alone.
TEST(Render, BlendsIntoOneBitImages) {
  TPxBitmap doc(16, 2, px1g);
  doc.Fill(clWhite);
  doc.AlphaChannel().Fill(RGBToColor(77, 77, 77));
  // Columns 8 to 11 are the top four bits of the second byte and white is a set bit, so that byte
  // goes from 0xFF to 0x0F. Alpha becomes 255 under the drawn pixels and stays 77 elsewhere.
  RenderToTPxBitmapEx(Solid(4, 2, clBlack), doc, 8, 0, 4, 2, 0, 0, 4, 2, 255, rfNone, roNormal, 1.0);
  EXPECT_EQ(doc.PixelFormat(), px1g);
  EXPECT_EQ(doc.GetScanLine(1)[0], 0xFF);
  EXPECT_EQ(doc.GetScanLine(1)[1], 0x0F);
  EXPECT_EQ(doc.AlphaChannel().GetScanLine(0)[0], 77);
  EXPECT_EQ(doc.AlphaChannel().GetScanLine(0)[9], 255);
}

}  // namespace
