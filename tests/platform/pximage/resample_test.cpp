// Resampling of image containers: target sizes, every pixel format, the alpha channel,
// windows and threads, and the edge cases of tiny and extreme sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/resample.h"
#include "platform/pximage/resample_core.h"
#include "platform/pximage/resample_size.h"
#include "tests/support/pnm_image.h"
#include "tests/support/test_support.h"

namespace {

struct SizeCase {
  int w, h, nw, nh;
  bool keep;
  int ew, eh;
};

class ResampleTargetSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ResampleTargetSizeTest, GivesTheExpectedSize) {
  const SizeCase c = GetParam();
  EXPECT_EQ(ResampleTargetSize(c.w, c.h, c.nw, c.nh, c.keep), (TResampleSize{c.ew, c.eh}));
}

INSTANTIATE_TEST_SUITE_P(
    Sides, ResampleTargetSizeTest,
    ::testing::Values(SizeCase{4000, 3000, 160, -1, false, 160, 120},   // EXIF thumbnail
                      SizeCase{4000, 3000, -1, 300, true, 400, 300},
                      SizeCase{4000, 3000, 1024, 1024, true, 1024, 768},  // fitted in the box
                      SizeCase{3000, 4000, 1024, 1024, true, 768, 1024},
                      SizeCase{4000, 3000, 1024, 1024, false, 1024, 1024},
                      SizeCase{100, 100, 0, 50, false, 100, 50},          // 0 keeps the side
                      SizeCase{100, 50, -20, -1, false, 20, 10},          // absolute value
                      SizeCase{1000, 1, 10, -1, false, 10, 1},            // never below 1
                      SizeCase{640, 480, -1, -1, false, 640, 480},
                      SizeCase{3, 2, -1, 3, false, 4, 3},                 // 4.5 rounds to even
                      SizeCase{5, 2, -1, 1, false, 2, 1}));               // 2.5 rounds to even

// Every sample of a row, whatever the format, as bytes.
std::string RowBytes(const TPxBitmap& b, int y) {
  const Byte* p = b.GetScanLine(y);
  return std::string(reinterpret_cast<const char*>(p), size_t(b.Width()) * b.BitCount() / 8);
}

struct FormatCase {
  TPxPixelFormat pf;
  std::vector<uint8_t> pixel;  // one pixel as the format stores it
};

class ResampleFormatTest : public ::testing::TestWithParam<FormatCase> {};

// A flat image stays exactly flat under every filter: channel order, sample size and the
// signed a and b of Lab all survive both passes.
TEST_P(ResampleFormatTest, FlatImageStaysFlatInItsFormat) {
  const FormatCase c = GetParam();
  TPxBitmap src(37, 23, c.pf);
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x)
      std::memcpy(src.GetScanLine(y) + x * c.pixel.size(), c.pixel.data(), c.pixel.size());
  for (TResampleFilter f : {rfLanczos3, rfMitchell, rfTriangle, rfNearest, rfProjectBW, rfBSpline}) {
    TPxBitmap dst;
    ASSERT_TRUE(ResampleBitmap(src, dst, 11, 50, f));
    ASSERT_EQ(dst.PixelFormat(), c.pf);
    ASSERT_EQ(dst.Width(), 11);
    ASSERT_EQ(dst.Height(), 50);
    for (int y = 0; y < dst.Height(); ++y)
      for (int x = 0; x < dst.Width(); ++x) {
        const Byte* p = dst.GetScanLine(y) + x * c.pixel.size();
        if (c.pf == px32f) {  // float weights sum to 1 only up to rounding
          float got, want;
          std::memcpy(&got, p, 4);
          std::memcpy(&want, c.pixel.data(), 4);
          ASSERT_NEAR(got, want, 1e-6) << "filter " << int(f);
        } else {
          ASSERT_EQ(0, std::memcmp(p, c.pixel.data(), c.pixel.size())) << "filter " << int(f) << " at " << x << "," << y;
        }
      }
  }
}

std::vector<uint8_t> Bytes16(std::initializer_list<uint16_t> v) {
  std::vector<uint8_t> out(v.size() * 2);
  std::memcpy(out.data(), std::data(v), out.size());
  return out;
}

std::vector<uint8_t> BytesF(float v) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), &v, 4);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ResampleFormatTest,
    ::testing::Values(FormatCase{px24RGB, {10, 200, 77}}, FormatCase{px32RGB, {10, 200, 77, 0}},
                      FormatCase{px8g, {93}}, FormatCase{pxCMYK, {250, 3, 128, 40}},
                      FormatCase{px16g, Bytes16({51234})}, FormatCase{px48RGB, Bytes16({1000, 30000, 65000})},
                      FormatCase{px32f, BytesF(0.625f)},
                      FormatCase{pxCIELab, {200, uint8_t(int8_t(-50)), 60}}));

TEST(Resample, OnePixelGrowsToAFlatImage) {
  TPxBitmap src(1, 1, px24RGB);
  src.Fill(RGBToColor(200, 100, 50));
  TPxBitmap dst;
  ASSERT_TRUE(ResampleBitmap(src, dst, 5, 3, rfLanczos3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(reinterpret_cast<const TRGB*>(dst.GetScanLine(y))[x], (TRGB{50, 100, 200}));
  ASSERT_TRUE(ResampleBitmap(dst, dst, 1, 1, rfBicubic));  // and back, in place
  EXPECT_EQ(*reinterpret_cast<const TRGB*>(dst.GetScanLine(0)), (TRGB{50, 100, 200}));
}

// A reduction by hundreds averages everything: a fine checker becomes mid gray.
TEST(Resample, ExtremeReductionAveragesTheWholeImage) {
  TPxBitmap src(1000, 600, px8g);
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) src.GetScanLine(y)[x] = ((x + y) & 1) ? 255 : 0;
  for (TResampleFilter f : {rfTriangle, rfLanczos3, rfMitchell}) {
    TPxBitmap dst;
    ASSERT_TRUE(ResampleBitmap(src, dst, 3, 1, f));
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(dst.GetScanLine(0)[x], 127.5, 1.0) << int(f);
  }
}

TEST(Resample, ImageProcessorKeepsAspectRatioForMinusOne) {
  TPxBitmap bmp(200, 100, px24RGB);
  bmp.Fill(clWhite);
  ASSERT_TRUE(Resample(bmp, 50, -1, rfTriangle, false));
  EXPECT_EQ(bmp.Width(), 50);
  EXPECT_EQ(bmp.Height(), 25);
  ASSERT_TRUE(Resample(bmp, -1, 100, rfLanczos3, false));
  EXPECT_EQ(bmp.Width(), 200);
  EXPECT_EQ(bmp.Height(), 100);
}

TEST(Resample, RefusesEmptyAndZeroSizes) {
  TPxBitmap empty, dst(3, 3, px8g);
  EXPECT_FALSE(ResampleBitmap(empty, dst, 10, 10, rfTriangle));
  EXPECT_EQ(dst.Width(), 3);
  TPxBitmap src(4, 4, px8g);
  EXPECT_FALSE(ResampleBitmap(src, dst, 0, 10, rfTriangle));
  EXPECT_FALSE(ResampleBitmap(src, dst, 10, -5, rfTriangle));
  EXPECT_FALSE(Resample(empty, 10, 10, rfTriangle, false));
}

TEST(Resample, PaletteImageBecomesRgbExceptWithNearest) {
  TPxBitmap src(4, 2, px8p);
  src.SetPalette(0, TRGB{255, 0, 0});
  src.SetPalette(1, TRGB{0, 0, 255});
  src.SetPaletteUsed(2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.GetScanLine(y)[x] = x < 2 ? 0 : 1;
  TPxBitmap near, smooth;
  ASSERT_TRUE(ResampleBitmap(src, near, 8, 4, rfNearest));
  EXPECT_EQ(near.PixelFormat(), px8p);
  EXPECT_EQ(near.GetPalette(1), (TRGB{0, 0, 255}));
  EXPECT_EQ(near.GetScanLine(3)[7], 1);
  ASSERT_TRUE(ResampleBitmap(src, smooth, 8, 4, rfTriangle));
  EXPECT_EQ(smooth.PixelFormat(), px24RGB);
  EXPECT_EQ(reinterpret_cast<const TRGB*>(smooth.GetScanLine(0))[0], (TRGB{255, 0, 0}));
  EXPECT_EQ(reinterpret_cast<const TRGB*>(smooth.GetScanLine(0))[7], (TRGB{0, 0, 255}));
}

// A one-pixel black line on white, reduced eight times: the projection keeps it black, a
// weighted filter turns it light gray, and white-on-black projection keeps a white line.
TEST(Resample, ProjectionKeepsThinLines) {
  TPxBitmap doc(64, 64, px1g);
  doc.Fill(clWhite);
  for (int y = 0; y < 64; ++y) doc.GetScanLine(y)[2] &= Byte(~0x10);  // column 19 black
  TPxBitmap bw, gray;
  ASSERT_TRUE(ResampleBitmap(doc, bw, 8, 8, rfProjectBW));
  EXPECT_EQ(bw.PixelFormat(), px1g);
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(bw.GetScanLine(y)[0], 0xDF) << y;  // column 2 (covering 16..23) black only
  }
  ASSERT_TRUE(ResampleBitmap(doc, gray, 8, 8, rfTriangle));
  EXPECT_EQ(gray.PixelFormat(), px8g);
  EXPECT_GT(gray.GetScanLine(4)[2], 200);

  TPxBitmap night(64, 64, px8g);
  night.Fill(clBlack);
  for (int y = 0; y < 64; ++y) night.GetScanLine(y)[41] = 255;
  TPxBitmap wb;
  ASSERT_TRUE(ResampleBitmap(night, wb, 8, 8, rfProjectWB));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(wb.GetScanLine(y)[x], x == 5 ? 255 : 0);
}

TEST(Resample, AlphaChannelIsResampledAlongside) {
  TPxBitmap src(40, 10, px24RGB);
  src.Fill(clWhite);
  TPxBitmap& alpha = src.AlphaChannel();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) alpha.GetScanLine(y)[x] = x < 20 ? 0 : 255;
  src.SyncFull();
  TPxBitmap dst;
  ASSERT_TRUE(ResampleBitmap(src, dst, 20, 5, rfTriangle));
  ASSERT_TRUE(dst.HasAlphaChannel());
  EXPECT_FALSE(dst.AlphaChannel().Full());
  const TPxBitmap& a = dst.AlphaChannel();
  EXPECT_EQ(a.Width(), 20);
  EXPECT_EQ(a.Height(), 5);
  EXPECT_EQ(a.GetScanLine(2)[0], 0);
  EXPECT_EQ(a.GetScanLine(2)[19], 255);
  EXPECT_GT(a.GetScanLine(2)[10], 0);  // the edge is softened, not moved
  EXPECT_LT(a.GetScanLine(2)[9], 255);

  TPxBitmap opaque(8, 8, px8g), out;
  opaque.AlphaChannel();
  ASSERT_TRUE(ResampleBitmap(opaque, out, 3, 3, rfLanczos3));
  EXPECT_TRUE(out.AlphaChannel().Full());
  TPxBitmap none(8, 8, px8g);
  ASSERT_TRUE(ResampleBitmap(none, out, 3, 3, rfLanczos3));
  EXPECT_FALSE(out.HasAlphaChannel());  // the old destination's alpha is gone
}

TPxBitmap Pattern(int w, int h) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) b.GetScanLine(y)[x] = Byte((x * 37 + y * 11) ^ (x / 7 * y));
  return b;
}

// A window of the scaled image is exactly that part of the whole scaled image, also when the
// rows are split among threads.
TEST(Resample, WindowAndThreadsGiveTheSamePixels) {
  const TPxBitmap src = Pattern(301, 203);
  TPxBitmap whole, threaded, part;
  ASSERT_TRUE(ResampleBitmap(src, whole, 777, 555, rfLanczos3));
  ASSERT_TRUE(ResampleBitmap(src, threaded, 777, 555, rfLanczos3, 4));
  for (int y = 0; y < whole.Height(); ++y) ASSERT_EQ(RowBytes(whole, y), RowBytes(threaded, y)) << y;

  TResampleWindow w;
  w.src_w = 301;
  w.src_h = 203;
  w.scaled_w = 777;
  w.scaled_h = 555;
  w.win_x = 100;
  w.win_y = 321;
  w.win_w = 200;
  w.win_h = 50;
  ASSERT_TRUE(ResampleBitmapWindow(src, w, rfLanczos3, part));
  for (int y = 0; y < part.Height(); ++y)
    ASSERT_EQ(RowBytes(part, y), RowBytes(whole, y + 321).substr(300, 600)) << y;

  w.win_x = 700;  // past the scaled image's right edge
  EXPECT_FALSE(ResampleBitmapWindow(src, w, rfLanczos3, part));
}

// The convolution's vector loops (AVX2, SSE2) give the pixels of its plain loops, at widths
// that end inside a vector, in every channel layout, for kernels of few and of many taps
// (a strong reduction gives pixels a long and uneven run of taps).
TEST(Resample, VectorAndPlainLoopsGiveTheSamePixels) {
  struct TCase {
    TResampleFilter filter;
    int width, height;
  };
  const TCase cases[] = {
      {rfLanczos3, 97, 61}, {rfLanczos3, 411, 300}, {rfLanczos3, 17, 13}, {rfLanczos3, 100, 77},
      {rfMitchell, 61, 150}, {rfTriangle, 29, 23},   {rfBSpline, 203, 40}, {rfLanczos3, 3, 2},
  };
  for (const TPxPixelFormat pf : {px8g, px24RGB, px32RGB}) {
    TPxBitmap src(203, 157, pf);
    for (int y = 0; y < src.Height(); ++y)
      for (int x = 0; x < src.RowLen(); ++x) src.GetScanLine(y)[x] = Byte((x * 37 + y * 11) ^ (x / 7 * y));
    for (const TCase& c : cases) {
      TPxBitmap plain;
      SetResampleVectors(TResampleVectors::None);
      ASSERT_TRUE(ResampleBitmap(src, plain, c.width, c.height, c.filter));
      for (const TResampleVectors vectors : {TResampleVectors::Sse2, TResampleVectors::Widest}) {
        TPxBitmap vector;
        SetResampleVectors(vectors);
        ASSERT_TRUE(ResampleBitmap(src, vector, c.width, c.height, c.filter));
        SetResampleVectors(TResampleVectors::Widest);
        ASSERT_EQ(vector.Width(), plain.Width());
        for (int y = 0; y < plain.Height(); ++y)
          ASSERT_EQ(RowBytes(vector, y), RowBytes(plain, y))
              << pf << " filter " << int(c.filter) << " to " << c.width << "x" << c.height << " vectors "
              << int(vectors) << " row " << y;
      }
    }
  }
}

// A thread keeps the weights of its last resample for the next of the same sizes: resamples
// of other sizes and filters in between, and the same sizes again, give the pixels a thread
// that never resampled before gives.
TEST(Resample, WeightsKeptFromTheLastCallServeOnlyTheSameSizes) {
  const TPxBitmap src = Pattern(203, 157);
  struct TCase {
    TResampleFilter filter;
    int width, height;
  };
  const TCase cases[] = {{rfLanczos3, 97, 61}, {rfLanczos3, 97, 62}, {rfMitchell, 97, 62}, {rfLanczos3, 61, 97},
                         {rfLanczos3, 97, 61}, {rfTriangle, 97, 61}, {rfLanczos3, 97, 61}};
  for (const TCase& c : cases) {
    TPxBitmap here, fresh;
    ASSERT_TRUE(ResampleBitmap(src, here, c.width, c.height, c.filter));
    bool done = false;
    std::thread([&] { done = ResampleBitmap(src, fresh, c.width, c.height, c.filter); }).join();
    ASSERT_TRUE(done);
    ASSERT_EQ(here.Height(), fresh.Height());
    for (int y = 0; y < here.Height(); ++y)
      ASSERT_EQ(RowBytes(here, y), RowBytes(fresh, y)) << int(c.filter) << " " << c.width << "x" << c.height << " row " << y;
  }
}

// Nearest neighbour picks the same pixels as ImageMagick's -sample.
TEST(Resample, NearestMatchesImageMagickSample) {
  ASSERT_TRUE(bwtest::HaveTool(bwtest::kConvert));
  const TPxBitmap src = Pattern(53, 31);
  bwtest::TempDir dir;
  bwtest::PnmImage in;
  in.width = 53;
  in.height = 31;
  in.channels = 3;
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 53; ++x)
      for (int c = 0; c < 3; ++c) in.samples.push_back(src.GetScanLine(y)[x * 3 + 2 - c]);
  bwtest::WritePnm(dir.file("in.ppm"), in);
  for (auto [w, h] : {std::pair{20, 70}, std::pair{131, 12}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + "!";
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " " + dir.file("in.ppm") + " -sample " + size + " " +
                          dir.file("out.ppm")).exit_code, 0);
    bwtest::PnmImage ref;
    ASSERT_TRUE(bwtest::ReadPnm(dir.file("out.ppm"), ref));
    TPxBitmap dst;
    ASSERT_TRUE(ResampleBitmap(src, dst, w, h, rfNone));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.GetScanLine(y)[x * 3 + 2 - c], ref.at(x, y, c)) << x << "," << y;
  }
}

TEST(Resample, NearestKeepsOneBitImages) {
  TPxBitmap src(3, 1, px1g);
  src.GetScanLine(0)[0] = 0xA0;  // white, black, white
  TPxBitmap dst;
  ASSERT_TRUE(ResampleBitmap(src, dst, 9, 2, rfNearest));
  EXPECT_EQ(dst.PixelFormat(), px1g);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(dst.GetScanLine(y)[0], 0xE3);  // 111 000 11
    EXPECT_EQ(dst.GetScanLine(y)[1] & 0x80, 0x80);
  }
}

}  // namespace

namespace {

// A size no memory can hold is refused, not attempted.
TEST(Resample, RefusesSizesThatCannotBeAllocated) {
  TPxBitmap src(4, 4, px24RGB), dst;
  EXPECT_FALSE(ResampleBitmap(src, dst, INT32_MAX, INT32_MAX, rfLanczos3));
  EXPECT_FALSE(Resample(src, INT32_MAX, -1, rfTriangle, false));
  EXPECT_EQ(src.Width(), 4);
}

}  // namespace

namespace {

// Colour hidden under fully transparent pixels must not tint the visible edge: the edge
// keeps the visible colour and only its coverage drops.
TEST(Resample, TransparentColourDoesNotBleedIntoEdges) {
  TPxBitmap src(40, 4, px24RGB);
  TPxBitmap& alpha = src.AlphaChannel();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 40; ++x) {
      reinterpret_cast<TRGB*>(src.GetScanLine(y))[x] = x < 20 ? TRGB{0, 0, 255} : TRGB{0, 255, 0};
      alpha.GetScanLine(y)[x] = x < 20 ? 255 : 0;
    }
  for (TResampleFilter f : {rfTriangle, rfLanczos3, rfMitchell}) {
    TPxBitmap dst;
    ASSERT_TRUE(ResampleBitmap(src, dst, 7, 2, f));
    const Byte edge_alpha = dst.AlphaChannel().GetScanLine(1)[3];
    EXPECT_GT(edge_alpha, 20) << int(f);
    EXPECT_LT(edge_alpha, 235) << int(f);
    const TRGB edge = reinterpret_cast<const TRGB*>(dst.GetScanLine(1))[3];
    EXPECT_GE(edge.r, 250) << int(f);
    EXPECT_LE(edge.g, 5) << int(f);
  }
}

}  // namespace

namespace {

// Sizes from 1 up, in every combination the generator gives, with every filter: a flat
// image stays flat. Run under the address sanitizer this also walks every edge of the
// weight tables and the vector loops' over-reads.
TEST(Resample, AnySizeWithAnyFilterKeepsAFlatImageFlat) {
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % unsigned(n)) + 1;
  };
  for (int round = 0; round < 60; ++round) {
    const int sw = next(round < 30 ? 5 : 90), sh = next(round < 30 ? 5 : 90);
    const int dw = next(round % 2 ? 7 : 130), dh = next(round % 3 ? 7 : 130);
    for (TPxPixelFormat pf : {px24RGB, px8g, px32RGB}) {
      TPxBitmap src(sw, sh, pf);
      src.Fill(RGBToColor(17, 133, 250));
      const std::string first = RowBytes(src, 0).substr(0, src.BitCount() / 8);
      for (int f = rfNone; f <= rfProjectWB; ++f) {
        TPxBitmap dst;
        ASSERT_TRUE(ResampleBitmap(src, dst, dw, dh, TResampleFilter(f)));
        for (int y = 0; y < dh; ++y) {
          const std::string row = RowBytes(dst, y);
          for (int x = 0; x < dw; ++x)
            ASSERT_EQ(row.substr(size_t(x) * first.size(), first.size()), first)
                << sw << "x" << sh << " -> " << dw << "x" << dh << " filter " << f;
        }
      }
    }
  }
}

}  // namespace
