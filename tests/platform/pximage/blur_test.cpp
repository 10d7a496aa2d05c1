#include "platform/pximage/blur.h"

#include <gtest/gtest.h>

#include "platform/pximage/bitmap.h"

namespace {

TPxBitmap Gray(int w, int h, Byte value) {
  TPxBitmap gray(w, h, px8g);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) gray.GetScanLine(y)[x] = value;
  return gray;
}

TEST(BlurGray8, AFlatImageStaysFlat) {
  for (Byte value : {Byte(0), Byte(1), Byte(128), Byte(255)}) {
    TPxBitmap gray = Gray(13, 7, value);
    ASSERT_TRUE(BlurGray8(gray, 2.5));
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(gray.GetScanLine(y)[x], value) << x << "," << y;
  }
}

TEST(BlurGray8, APointSpreadsEvenlyAndKeepsItsWeight) {
  struct Case {
    double radius;
    int reach;  // the farthest pixel along a row that still receives something
  };
  for (const Case& c : {Case{1.0, 2}, Case{3.0, 4}}) {
    TPxBitmap gray = Gray(41, 41, 0);
    gray.GetScanLine(20)[20] = 255;
    ASSERT_TRUE(BlurGray8(gray, c.radius));
    int sum = 0;
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 41; ++x) {
        sum += gray.GetScanLine(y)[x];
        EXPECT_EQ(gray.GetScanLine(y)[x], gray.GetScanLine(40 - y)[40 - x]);
        EXPECT_NEAR(gray.GetScanLine(y)[x], gray.GetScanLine(x)[y], 1);
      }
    EXPECT_NEAR(sum, 255, 40) << c.radius;
    EXPECT_LT(gray.GetScanLine(20)[20], 255 / (c.radius * c.radius * 4));
    EXPECT_GT(gray.GetScanLine(20)[20 + c.reach], 0) << c.radius;
    EXPECT_EQ(gray.GetScanLine(20)[20 + 3 * int(c.radius) + 2], 0) << c.radius;
  }
}

TEST(BlurGray8, NoRadiusOrAnotherFormatIsLeftAlone) {
  TPxBitmap gray = Gray(5, 5, 0);
  gray.GetScanLine(2)[2] = 200;
  ASSERT_TRUE(BlurGray8(gray, 0.0));
  EXPECT_EQ(gray.GetScanLine(2)[2], 200);
  TPxBitmap colour(5, 5, px24RGB);
  colour.Fill(0);
  colour.GetScanLine(2)[6] = 200;
  ASSERT_TRUE(BlurGray8(colour, 2.0));
  EXPECT_EQ(colour.GetScanLine(2)[6], 200);
}

// A radius beyond the widest (a number taken from a file) is taken as the widest, instead of
// sizing the kernel's table and every pixel's work by it.
TEST(BlurGray8, ARadiusBeyondTheWidestIsTakenAsTheWidest) {
  // Dark left, light right: how far the middle columns lean either way depends on the radius.
  const auto halves = [] {
    TPxBitmap gray = Gray(9, 5, 0);
    for (int y = 0; y < 5; ++y)
      for (int x = 5; x < 9; ++x) gray.GetScanLine(y)[x] = 255;
    return gray;
  };
  TPxBitmap widest = halves(), wider = halves();
  ASSERT_TRUE(BlurGray8(widest, kMaxBlurRadius));
  ASSERT_TRUE(BlurGray8(wider, 1e6));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(wider.GetScanLine(y)[x], widest.GetScanLine(y)[x]) << x << "," << y;
  EXPECT_LT(widest.GetScanLine(2)[0], widest.GetScanLine(2)[8]);
}

}  // namespace
