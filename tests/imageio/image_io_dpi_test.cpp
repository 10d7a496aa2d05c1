// Square pixels from unequal resolutions, and the image layer's start-up.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <limits>

#include "imageio/io/dpi_fixups.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "imagebase/registry/registry.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"

namespace {

struct TargetCase {
  Integer w, h, dpix, dpiy;
  bool changes;
  TSquarePixels out;
};

class SquarePixelTargets : public testing::TestWithParam<TargetCase> {};

TEST_P(SquarePixelTargets, ScaleTheSideOfTheSmallerResolution) {
  const TargetCase& c = GetParam();
  TSquarePixels out;
  ASSERT_EQ(SquarePixelTarget(c.w, c.h, c.dpix, c.dpiy, out), c.changes);
  if (!c.changes) return;
  EXPECT_EQ(out.Width, c.out.Width);
  EXPECT_EQ(out.Height, c.out.Height);
  EXPECT_EQ(out.DpiX, c.out.DpiX);
  EXPECT_EQ(out.DpiY, c.out.DpiY);
}

constexpr Integer kMax = std::numeric_limits<Integer>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, SquarePixelTargets,
    testing::Values(TargetCase{1000, 500, 200, 100, true, {1000, 1000, 200, 200}},
                    TargetCase{500, 1000, 100, 200, true, {1000, 1000, 200, 200}},
                    // The height is the smaller side, so it scales even when that shrinks it.
                    TargetCase{1000, 500, 100, 200, true, {1000, 250, 100, 100}},
                    // Halves round to even: 5 / 4 x 6 = 7.5 gives 8, 3 / 4 x 6 = 4.5 gives 4.
                    TargetCase{10, 5, 6, 4, true, {10, 8, 6, 6}}, TargetCase{10, 3, 6, 4, true, {10, 4, 6, 6}},
                    TargetCase{300, 300, 72, 72, false, {}}, TargetCase{300, 200, 0, 72, false, {}},
                    TargetCase{300, 200, 72, -5, false, {}}, TargetCase{0, 200, 72, 96, false, {}},
                    // Resolutions from a file must not make a side that overflows or vanishes.
                    TargetCase{70000, 65535, 65535, 1, false, {}}, TargetCase{kMax, kMax - 1, 2, 1, false, {}},
                    TargetCase{1000, 1, 1, 65535, false, {}}));

TEST(ResampleToSquarePixels, ReturnsANewImageAndUpdatesTheParametersThroughTheirSetters) {
  TPxBitmap source(4, 2, px8g);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) source.GetScanLine(y)[x] = uint8_t(10 * y + x);
  TIOParamsVals params;
  params.SetWidth(4);
  params.SetHeight(2);
  params.SetDpiX(200);
  params.SetDpiY(100);
  auto square = ResampleToSquarePixels(source, params, false);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->Width(), 4);
  EXPECT_EQ(square->Height(), 4);
  EXPECT_EQ(square->PixelFormat(), px8g);
  EXPECT_EQ(square->GetScanLine(3)[2], 12);
  EXPECT_EQ(params.Height(), 4);
  EXPECT_EQ(params.DpiY(), 200);
  EXPECT_EQ(params.EXIF_YResolution(), 200);  // the setter also wrote the EXIF value
  EXPECT_EQ(source.Height(), 2);              // the caller's image is untouched

  EXPECT_EQ(ResampleToSquarePixels(*square, params, false), nullptr);  // square already
  EXPECT_EQ(ResampleToSquarePixels(TPxBitmap(), params, false), nullptr);
}

TEST(ResampleToSquarePixels, FilteredResultIsTwentyFourBitRgb) {
  TPxBitmap source(3, 6, px48RGB);
  TIOParamsVals params;
  params.SetWidth(3);
  params.SetHeight(6);
  params.SetDpiX(50);
  params.SetDpiY(100);
  auto square = ResampleToSquarePixels(source, params, true);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->Width(), 6);
  EXPECT_EQ(square->Height(), 6);
  EXPECT_EQ(square->PixelFormat(), px24RGB);
  EXPECT_EQ(params.DpiX(), 100);
}

// Nobody sets the layer up by hand: its first use, from any thread, finds the coders in their
// slots, the registry built with them and colour management installed; new parameters
// objects copy the coders.
TEST(ImageIOUnit, TheFirstUseFromAnyThreadFindsTheLayerSetUp) {
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      TPxImageIO io;
      if (io.Params().GIF_LZWDecompFunc() && io.Params().TIFF_LZWDecompFunc() && FindFormatByType(ftGIF)) ++ready;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ready.load(), 8);
  const TPxGlobalSettings& settings = PxGlobalSettings();
  EXPECT_NE(settings.DefGIF_LZWDECOMPFUNC, nullptr);
  EXPECT_NE(settings.DefTIFF_LZWCOMPFUNC, nullptr);
  EXPECT_NE(settings.CmykRowToBgr, nullptr);
  TPxImageIO io;
  EXPECT_EQ(io.Params().GIF_LZWDecompFunc(), settings.DefGIF_LZWDECOMPFUNC);
}

}  // namespace
