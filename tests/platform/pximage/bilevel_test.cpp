/*
 * Checks the turning of a picture of at most two colours into a 1-bit image, and the inversion of
 * 1-bit images. Small pictures are built from sample lists and passed on, and the answer, the
 * colours found and the bits read back are compared with written-out values. A refusal is checked
 * as well: it must leave the destination as it was.
 */
#include <gtest/gtest.h>

#include "platform/pximage/bilevel.h"
#include "platform/pximage/bitmap.h"
#include "tests/platform/pximage/pixel_samples.h"

namespace {

using pxtest::RowImage;
using pxtest::RowSamples;

TEST(TwoColorCopy, FirstColourMetBecomesBitZero) {
  // White first, then dark blue: white is 0 although it is the lighter colour.
  TPxBitmap b(3, 2, px24RGB);
  pxtest::SetRowSamples(b, {255, 255, 255, 90, 0, 0, 255, 255, 255}, 0);
  pxtest::SetRowSamples(b, {90, 0, 0, 90, 0, 0, 255, 255, 255}, 1);
  TPxBitmap bits;
  TPxTwoColors colors;
  ASSERT_TRUE(PxTwoColorCopy(b, bits, colors));
  EXPECT_EQ(bits.PixelFormat(), px1g);
  EXPECT_EQ(colors.count, 2);
  EXPECT_EQ(colors.color0, (TRGB{255, 255, 255}));
  EXPECT_EQ(colors.color1, (TRGB{90, 0, 0}));
  EXPECT_EQ(RowSamples(bits, 0), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(RowSamples(bits, 1), (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(bits.GetPalette(1), (TRGB{90, 0, 0}));
}

TEST(TwoColorCopy, OneColourGivesAllZeroBits) {
  // Nine pixels need a second byte in the 1-bit row.
  const TPxBitmap b = RowImage(px8g, 9, std::vector<double>(9, 40));
  TPxBitmap bits;
  TPxTwoColors colors;
  ASSERT_TRUE(PxTwoColorCopy(b, bits, colors));
  EXPECT_EQ(colors.count, 1);
  EXPECT_EQ(colors.color0, (TRGB{40, 40, 40}));
  EXPECT_EQ(colors.color1, colors.color0);
  EXPECT_EQ(RowSamples(bits), std::vector<double>(9, 0));
}

TEST(TwoColorCopy, ThreeColoursGiveNoCopy) {
  // The third pixel (1, 1, 2) differs from the first only in its last sample, so a comparison that
  // skips that channel would see two colours.
  const TPxBitmap b = RowImage(px24RGB, 3, {1, 1, 1, 2, 2, 2, 1, 1, 2});
  TPxBitmap bits(5, 5, px8g);
  TPxTwoColors colors;
  EXPECT_FALSE(PxTwoColorCopy(b, bits, colors));
  EXPECT_EQ(bits.Width(), 5) << "the destination is left alone";
  EXPECT_EQ(bits.PixelFormat(), px8g);
  TPxBitmap empty;
  EXPECT_FALSE(PxTwoColorCopy(empty, bits, colors));
}

// Palette images count colours, not indexes.
TEST(TwoColorCopy, PaletteEntriesOfOneColourAreOneColour) {
  // Indexes 0 and 1 are both black and share bit 0; index 2 is the second colour met and gets bit
  // 1.
  TPxBitmap b = RowImage(px8p, 3, {0, 1, 2});
  b.SetPalette(0, TRGB{0, 0, 0});
  b.SetPalette(1, TRGB{0, 0, 0});
  b.SetPalette(2, TRGB{5, 5, 5});
  b.SetPaletteUsed(3);
  TPxBitmap bits;
  TPxTwoColors colors;
  ASSERT_TRUE(PxTwoColorCopy(b, bits, colors));
  EXPECT_EQ(RowSamples(bits), (std::vector<double>{0, 0, 1}));
}

TEST(Invert1Bit, InvertsEveryBitOfOneBitImagesOnly) {
  TPxBitmap b = RowImage(px1g, 10, {1, 0, 0, 1, 1, 1, 0, 0, 1, 0});
  PxInvert1Bit(b);
  EXPECT_EQ(RowSamples(b), (std::vector<double>{0, 1, 1, 0, 0, 0, 1, 1, 0, 1}));
  TPxBitmap g = RowImage(px8g, 2, {3, 4});
  PxInvert1Bit(g);
  EXPECT_EQ(RowSamples(g), (std::vector<double>{3, 4}));
}

}  // namespace
