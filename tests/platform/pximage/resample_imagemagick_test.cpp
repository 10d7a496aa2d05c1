// The weighted filters against ImageMagick's resize with the filter of the same definition,
// on generated images written as PGM/PPM into a scratch folder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/pximage/resample_core.h"
#include "tests/support/pnm_image.h"
#include "tests/support/sample_diff.h"
#include "tests/support/test_support.h"

namespace {

// Smooth gradients, hard edges and a fine checker: every kernel's lobes show on some part.
bwtest::PnmImage TestImage(int width, int height, int channels, int maxval) {
  bwtest::PnmImage img;
  img.width = width;
  img.height = height;
  img.channels = channels;
  img.maxval = maxval;
  img.samples.resize(size_t(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        double v;
        if (x < width / 3) v = (x * 7 + y * 3 + c * 50) % 256 / 255.0;
        else if (x < 2 * width / 3) v = ((x / 3 + y / 3 + c) % 2) ? 0.9 : 0.1;
        else v = 0.5 + 0.5 * std::sin(x * 0.4 + y * 0.25 + c);
        img.at(x, y, c) = uint16_t(std::lround(v * maxval));
      }
  return img;
}

struct Case {
  TResampleFilter filter;
  const char* im_filter;
  int sw, sh, dw, dh;
  int channels;
  // Interpolation at each pixel's centre, without widening the kernel on reduction.
  bool interpolative = false;
};

std::string CaseName(const Case& c) {
  return std::string(c.im_filter) + (c.interpolative ? "Interpolated_" : "_") + std::to_string(c.sw) + "x" + std::to_string(c.sh) + "_to_" +
         std::to_string(c.dw) + "x" + std::to_string(c.dh) + "_c" + std::to_string(c.channels);
}

class ResampleVsImageMagick : public ::testing::TestWithParam<Case> {};

// Tolerance on 8-bit samples: ImageMagick filters in floating point, we in fixed point
// (14-bit weights, 6 fraction bits in the intermediate row), so a sample that lies near a
// half level may round the other way.
constexpr double kMeanTolerance = 0.1;
constexpr int kMaxTolerance = 1;

TEST_P(ResampleVsImageMagick, MatchesWithinTolerance) {
  const Case c = GetParam();
  ASSERT_TRUE(bwtest::HaveTool(bwtest::kConvert));
  bwtest::TempDir dir;
  const bwtest::PnmImage src = TestImage(c.sw, c.sh, c.channels, 255);
  const std::string in = dir.file(c.channels == 1 ? "in.pgm" : "in.ppm");
  const std::string out = dir.file(c.channels == 1 ? "out.pgm" : "out.ppm");
  bwtest::WritePnm(in, src);
  // Our intermediate row is not clamped, so that the overshoot of negative lobes in the
  // first pass is still there for the second; ImageMagick's (without HDRI) is clamped. Its
  // samples are therefore squeezed into the middle of its 16-bit range for the resize and
  // stretched back afterwards, which takes the clamp out of its first pass.
  const std::string resize = (c.interpolative ? std::string(" -interpolate ") + c.im_filter + " -interpolative-resize "
                                               : std::string(" -filter ") + c.im_filter + " -resize ") +
                             std::to_string(c.dw) + "x" + std::to_string(c.dh) + "!";
  const auto run = bwtest::Run(std::string(bwtest::kConvert) + " " + bwtest::Quote(in) +
                                   " -evaluate Multiply 0.5 -evaluate Add 25%" + resize +
                                   " -evaluate Subtract 25% -evaluate Multiply 2 -depth 16 " + bwtest::Quote(out),
                               true);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  bwtest::PnmImage ref;
  ASSERT_TRUE(bwtest::ReadPnm(out, ref));
  ASSERT_EQ(ref.width, c.dw);
  ASSERT_EQ(ref.height, c.dh);
  // Its 16-bit result rounded here: its own 8-bit output truncates.
  for (uint16_t& v : ref.samples) v = uint16_t((v + 128) / 257);

  std::vector<uint8_t> src8(src.samples.begin(), src.samples.end());
  std::vector<uint8_t> dst8(size_t(c.dw) * c.dh * c.channels);
  TResampleSource s{src8.data(), ptrdiff_t(c.sw) * c.channels, c.sw, c.sh};
  TResampleTarget t;
  t.bits = dst8.data();
  t.stride = ptrdiff_t(c.dw) * c.channels;
  t.width = t.cols = c.dw;
  t.height = t.rows = c.dh;
  ResampleWeighted(s, TSampleType::U8, c.channels, t, ResampleKernelOf(c.filter));

  const bwtest::SampleDiff d = bwtest::CompareSamples(std::vector<uint16_t>(dst8.begin(), dst8.end()), ref.samples);
  ASSERT_TRUE(d.comparable);
  EXPECT_LE(d.mean, kMeanTolerance);
  EXPECT_LE(d.max, kMaxTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ResampleVsImageMagick,
    ::testing::Values(
        Case{rfTriangle, "Triangle", 97, 61, 31, 23, 3}, Case{rfTriangle, "Triangle", 23, 17, 71, 50, 3},
        Case{rfLinear, "Triangle", 80, 40, 20, 60, 1}, Case{rfBilinear, "Triangle", 64, 64, 40, 40, 3},
        Case{rfHermite, "Hermite", 97, 61, 31, 23, 3}, Case{rfHermite, "Hermite", 23, 17, 71, 50, 1},
        Case{rfBell, "Quadratic", 97, 61, 31, 23, 3}, Case{rfBell, "Quadratic", 23, 17, 71, 50, 3},
        Case{rfBSpline, "Spline", 97, 61, 31, 23, 3}, Case{rfBSpline, "Spline", 23, 17, 71, 50, 1},
        Case{rfLanczos3, "Lanczos", 97, 61, 31, 23, 3}, Case{rfLanczos3, "Lanczos", 23, 17, 71, 50, 3},
        Case{rfLanczos3, "Lanczos", 300, 200, 13, 9, 1}, Case{rfLanczos3, "Lanczos", 80, 40, 20, 60, 3},
        Case{rfMitchell, "Mitchell", 97, 61, 31, 23, 3}, Case{rfMitchell, "Mitchell", 23, 17, 71, 50, 3},
        Case{rfBicubic, "Catrom", 97, 61, 31, 23, 3}, Case{rfBicubic, "Catrom", 23, 17, 71, 50, 1},
        // Fewer source pixels than the kernel is wide, and a single row.
        Case{rfLanczos3, "Lanczos", 2, 3, 9, 7, 3}, Case{rfMitchell, "Mitchell", 3, 2, 1, 5, 1},
        Case{rfLanczos3, "Lanczos", 200, 1, 7, 1, 3}, Case{rfBell, "Quadratic", 1, 40, 5, 31, 1},
        Case{rfFastLinear, "Bilinear", 97, 61, 31, 23, 3, true}, Case{rfFastLinear, "Bilinear", 23, 17, 71, 50, 1, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

// 16-bit samples take the float path; ImageMagick at 16 bits is the reference here, with its
// samples squeezed as above (which costs it about one level of 65535).
TEST(ResampleVsImageMagick16, SixteenBitSamplesMatch) {
  ASSERT_TRUE(bwtest::HaveTool(bwtest::kConvert));
  bwtest::TempDir dir;
  for (int channels : {1, 3}) {
    const bwtest::PnmImage src = TestImage(61, 45, channels, 65535);
    const std::string in = dir.file(channels == 1 ? "in.pgm" : "in.ppm");
    const std::string out = dir.file(channels == 1 ? "out.pgm" : "out.ppm");
    bwtest::WritePnm(in, src);
    const auto run = bwtest::Run(std::string(bwtest::kConvert) + " " + bwtest::Quote(in) +
                                     " -evaluate Multiply 0.5 -evaluate Add 25% -filter Lanczos -resize 29x70!"
                                     " -evaluate Subtract 25% -evaluate Multiply 2 -depth 16 " +
                                     bwtest::Quote(out),
                                 true);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    bwtest::PnmImage ref;
    ASSERT_TRUE(bwtest::ReadPnm(out, ref));
    std::vector<uint16_t> dst(size_t(29) * 70 * channels);
    TResampleSource s{reinterpret_cast<const Byte*>(src.samples.data()), ptrdiff_t(61) * channels * 2, 61, 45};
    TResampleTarget t;
    t.bits = reinterpret_cast<Byte*>(dst.data());
    t.stride = ptrdiff_t(29) * channels * 2;
    t.width = t.cols = 29;
    t.height = t.rows = 70;
    ResampleWeighted(s, TSampleType::U16, channels, t, ResampleKernelOf(rfLanczos3));
    const bwtest::SampleDiff d = bwtest::CompareSamples(dst, ref.samples);
    ASSERT_TRUE(d.comparable);
    EXPECT_LE(d.mean, 1.5) << channels;
    EXPECT_LE(d.max, 4) << channels;
  }
}

}  // namespace
