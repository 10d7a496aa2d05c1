// The batch resize in every branch: fitting into a box in pixels with and without the
// small-image guard, width and height steps without the kept ratio, and percentages.
#include <gtest/gtest.h>

#include "app/options.h"
#include "batch/saveresize.h"
#include "platform/pximage/bitmap.h"
#include "tests/app/config_folder.h"

namespace {

// One row: the settings, the image size and the size wanted. The targets are pixels or percentages
// depending on mode. have_w and have_h switch the separate steps; with keep set, both targets
// count even where have_h is false, as the portrait row shows.
struct ResizeCase {
  const char* name;
  TResizeSizeType mode;
  bool keep;
  bool not_small;
  bool have_w, have_h;
  int target_w, target_h;
  int w, h;
  int want_w, want_h;
};

class BatchResizeTest : public ::testing::TestWithParam<ResizeCase> {
 protected:
  // Runs before each body, so the calculation and the real resampling are tested under identical
  // settings for every row.
  void SetUp() override {
    const ResizeCase& c = GetParam();
    TOptions* o = TOptions::GetOptions();
    o->SetResize(true);
    o->SetResizeSizeMode(c.mode);
    o->SetResizeKeepRatio(c.keep);
    o->SetResizeNotSmallImages(c.not_small);
    o->SetHaveResizeWidth(c.have_w);
    o->SetHaveResizeHeight(c.have_h);
    o->SetResizeWidth(c.target_w);
    o->SetResizeHeight(c.target_h);
    // The same filter serves all rows, since the checks look at dimensions and not at pixels.
    o->SetResizeFilter(rfLanczos3);
  }
  bwtest::ConfigFolder config_;
};

// Checks the arithmetic alone, without an image, so a failure here points to the size rule and not
// to the resampling.
TEST_P(BatchResizeTest, GivesTheSize) {
  const ResizeCase& c = GetParam();
  EXPECT_EQ(BatchResizeSize(c.w, c.h, *TOptions::GetOptions()), (TResampleSize{c.want_w, c.want_h}));
}

// The bitmap is resized in place and must end at the calculated size. Success is also expected for
// rows where the size stays as it was, such as 800x600. The assertion stops the test on failure,
// as the dimensions would then mean nothing.
TEST_P(BatchResizeTest, ResamplesTheImageToIt) {
  const ResizeCase& c = GetParam();
  TPxBitmap image(c.w, c.h, px24RGB);
  image.Fill(TColor(0x336699));
  ASSERT_TRUE(ResizeImage(image, *TOptions::GetOptions()));
  EXPECT_EQ(image.Width(), c.want_w);
  EXPECT_EQ(image.Height(), c.want_h);
}

// Sizes round to the nearest pixel: 2000 * 1024 / 3000 = 682.67 gives 683. Without the kept ratio
// each step still scales both sides, and the height step starts from the width step's result:
// 2000x1000 becomes 1000x500, then 600x300. Percentages compound likewise, 1000x800 to 500x400 to
// 250x200. The guard skips a pixel step whose side is already below its target, but does not hold
// back a percentage of 200.
INSTANTIATE_TEST_SUITE_P(
    Branches, BatchResizeTest,
    ::testing::Values(
        ResizeCase{"FitLargePhoto", rtPixels, true, true, true, false, 1024, 1024, 3000, 2000, 1024, 683},
        ResizeCase{"FitPortrait", rtPixels, true, true, true, false, 1024, 1024, 2000, 3000, 683, 1024},
        // Wider than the box on one side only: it is still fitted, only an image that fits
        // the box as it is counts as small.
        ResizeCase{"FitWideButLowPhoto", rtPixels, true, true, true, false, 1024, 1024, 1500, 800, 1024, 546},
        ResizeCase{"SmallPhotoStays", rtPixels, true, true, true, false, 1024, 1024, 800, 600, 800, 600},
        ResizeCase{"SmallPhotoEnlargedWithoutGuard", rtPixels, true, false, true, false, 1024, 1024, 800, 600, 1024, 768},
        ResizeCase{"WidthStepOnly", rtPixels, false, true, true, false, 1000, 300, 2000, 1000, 1000, 500},
        ResizeCase{"WidthThenHeightStep", rtPixels, false, true, true, true, 1000, 300, 2000, 1000, 600, 300},
        ResizeCase{"HeightStepOnly", rtPixels, false, false, false, true, 1000, 300, 2000, 1000, 600, 300},
        ResizeCase{"NarrowImageSkipsWidthStepOnly", rtPixels, false, true, true, true, 1000, 300, 500, 1000, 150, 300},
        ResizeCase{"NarrowLowImageSkipsBoth", rtPixels, false, true, true, true, 1000, 300, 500, 200, 500, 200},
        ResizeCase{"PercentKeepRatio", rtPercent, true, true, true, false, 50, 50, 3000, 2000, 1500, 1000},
        ResizeCase{"PercentKeepRatioFitsTheSmallerShare", rtPercent, true, true, true, false, 50, 25, 1000, 800, 250, 200},
        ResizeCase{"PercentSmallImageEnlarged", rtPercent, true, true, true, false, 200, 200, 100, 50, 200, 100},
        ResizeCase{"PercentWidthThenHeight", rtPercent, false, true, true, true, 50, 50, 1000, 800, 250, 200},
        ResizeCase{"PercentWidthOnly", rtPercent, false, true, true, false, 25, 50, 1000, 800, 250, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// A floor of 0x0 stands for no reduced decoding, which must also be the answer when resizing is
// off.
TEST(BatchResize, OffLeavesEveryImageAlone) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  o->SetResize(false);
  EXPECT_EQ(BatchResizeSize(5000, 3000, *o), (TResampleSize{5000, 3000}));
  EXPECT_EQ(BatchDecodeFloor(*o), (TResampleSize{0, 0}));
}

// The floor is a minimum size for the decoded image, so it exists only where the target is known
// before the image is.
TEST(BatchResize, ScaledDecodingOnlyForAFitIntoABox) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  o->SetResize(true);
  o->SetResizeSizeMode(rtPixels);
  o->SetResizeKeepRatio(true);
  o->SetResizeWidth(1024);
  o->SetResizeHeight(600);
  EXPECT_EQ(BatchDecodeFloor(*o), (TResampleSize{1024, 1024})) << "the photo may turn: the larger side on both";
  o->SetResizeKeepRatio(false);
  EXPECT_EQ(BatchDecodeFloor(*o), (TResampleSize{0, 0}));
  // The ratio is switched back on first, so that the percentage mode alone accounts for the zero
  // floor that follows.
  o->SetResizeKeepRatio(true);
  o->SetResizeSizeMode(rtPercent);
  EXPECT_EQ(BatchDecodeFloor(*o), (TResampleSize{0, 0}));
}

// The reduced decode is the smallest of 1/2 and 1/4 that still covers the box on both sides,
// and never an eighth, however small the box.
TEST(BatchResize, JpegScaleIsTheSmallestHalfOrQuarterThatCoversTheBox) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  o->SetResize(true);
  o->SetResizeSizeMode(rtPixels);
  o->SetResizeKeepRatio(true);
  // box is the larger side of the target; the loop derives the other from it.
  struct TCase {
    int width, height, box;
    TIOJPEGScale scale;
  };
  // The pairs sit on either side of a limit. A quarter of 4000x3000 is 1000x750, which covers 750
  // but not 751; a half is 2000x1500, which covers 1500 but not 1501. For a box of 100 an eighth,
  // 500x375, would be enough, yet a quarter is expected. An image size of 0x0 gives full size.
  const TCase cases[] = {
      {4000, 3000, 1024, ioJPEG_HALF},     {4000, 3000, 750, ioJPEG_QUARTER}, {4000, 3000, 751, ioJPEG_HALF},
      {4000, 3000, 1500, ioJPEG_HALF},     {4000, 3000, 1501, ioJPEG_FULLSIZE}, {3000, 4000, 1024, ioJPEG_HALF},
      {4000, 3000, 100, ioJPEG_QUARTER},   {4000, 3000, 3000, ioJPEG_FULLSIZE}, {801, 601, 300, ioJPEG_HALF},
      {0, 0, 100, ioJPEG_FULLSIZE},
  };
  for (const TCase& c : cases) {
    o->SetResizeWidth(c.box);
    // Half the box, so that the larger side has to be applied to both dimensions. With 751 the
    // height target is only 375, and a quarter would wrongly pass if 750 were compared with that.
    o->SetResizeHeight(c.box / 2);
    EXPECT_EQ(BatchJpegScale(c.width, c.height, *o), c.scale) << c.width << "x" << c.height << " into " << c.box;
  }
  o->SetResizeSizeMode(rtPercent);
  EXPECT_EQ(BatchJpegScale(4000, 3000, *o), ioJPEG_FULLSIZE) << "a size that depends on the image";
}

}  // namespace
