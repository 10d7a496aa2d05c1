// The built-in CMYK profile, the pixel conversions that use it, and the default colour
// converter with and without colour management.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "imagebase/cms/cms_builtin_cmyk.h"
#include "imagebase/cms/cms_builtin_cmyk_data.h"
#include "imagebase/cms/cms_convert.h"
#include "imagebase/cms/icc.h"
#include "imagebase/params/params.h"
#include "platform/pximage/global_settings.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;

// Each test may change the process-wide settings; they are put back afterwards.
class Cms : public ::testing::Test {
 protected:
  // The layer sets itself up on its first use (a parameters object is one): the snapshot is
  // taken after that, so that putting it back keeps the set-up.
  void SetUp() override {
    const TIOParamsVals first_use;
    saved_ = PxGlobalSettings();
  }
  void TearDown() override { PxGlobalSettings() = saved_; }
  TPxGlobalSettings saved_;
};

// Copies the profile into a vector that each caller owns. The call returns the start and sets n,
// so it must run before the range p to p + n is formed.
std::vector<Byte> BuiltinBytes() {
  size_t n = 0;
  const Byte* p = BuiltinCmykProfileBytes(n);
  return std::vector<Byte>(p, p + n);
}

TEST_F(Cms, BuiltinProfileIsAVersion2PrinterProfileOfOurOwn) {
  // An ASSERT because the file checks below say nothing useful if the profile cannot be loaded at
  // all.
  ASSERT_TRUE(LoadBuiltinCmykProfile());
  const auto bytes = BuiltinBytes();
  EXPECT_EQ(bytes.size(), kBuiltinCmykProfileSize);
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  bwtest::TempDir dir;
  const std::string file = dir.file("builtin.icc");
  bwtest::WriteFileBytes(file, bytes);
  // The -s3 option prints bare values, one per line, so a single string comparison covers the five
  // fields and their order. A changed version, class, colour space or description shows up as a
  // text difference.
  EXPECT_EQ(bwtest::Run("exiftool -s3 -ProfileVersion -ProfileClass -ColorSpaceData -ProfileConnectionSpace "
                        "-ProfileDescription " + Quote(file)).out,
            "2.2.0\nOutput Device Profile\nCMYK\nLab\nBrackwater Press CMYK (ink model)\n");
  // Searching for "rror" matches both "Error" and "error", so the case used in the tool's message
  // does not matter.
  EXPECT_EQ(bwtest::Run("exiftool -validate -warning -s3 " + Quote(file)).out.find("rror"), std::string::npos);
}

TEST_F(Cms, FirstUseFromManyThreadsBuildsOnePairThatAllShare) {
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  // The outer vector gets its full size before any thread starts. Each thread then appends to its
  // own element, so the results need no lock and the outer storage does not move under a running
  // thread.
  std::vector<std::vector<TRGB>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The counter starts at 8 and each thread takes one off, then yields until it reads 0. This
      // holds early threads back so that the first conversions overlap as much as possible.
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      // Steps of 5 from 0 to 255 give 52 colours per thread. Captured by value, t keeps its own
      // number while the loop goes on counting.
      for (int v = 0; v < 256; v += 5) results[t].push_back(CmykToRgb(TCMYK{Byte(v), Byte(255 - v), 200, Byte(v)}));
    });
  for (auto& t : threads) t.join();
  // Results are compared after every join, so no thread is still writing. Thread 0 is the
  // reference for the other seven.
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(results[t], results[0]);
  // Channels are stored inverted: 255 means no ink, so four times 255 is bare paper and must come
  // out pure white.
  EXPECT_EQ(CmykToRgb(TCMYK{255, 255, 255, 255}), (TRGB{255, 255, 255}));
}

TEST_F(Cms, FormulasWhenTheProfileIsOff) {
  PxGlobalSettings().UseCMYKProfile = false;
  EXPECT_EQ(CmykToRgb(TCMYK{255, 255, 255, 255}), (TRGB{255, 255, 255}));
  EXPECT_EQ(CmykToRgb(TCMYK{255, 255, 255, 0}), (TRGB{0, 0, 0}));
  // The fields of TRGB run blue, green, red, so yellow comes first here. Each channel is ink times
  // black over 255, rounded down: 50 * 128 / 255 gives 25, 200 gives 100 and 100 gives 50.
  EXPECT_EQ(CmykToRgb(TCMYK{100, 200, 50, 128}), (TRGB{Byte(50 * 128 / 255), Byte(200 * 128 / 255), Byte(100 * 128 / 255)}));
  // Black has no largest channel to divide by. The expected answer leaves the three inks at 255
  // (none) and puts everything into k, where 0 is full black.
  EXPECT_EQ(RgbToCmyk(TRGB{0, 0, 0}), (TCMYK{255, 255, 255, 0}));
  // Pure red of 200: k takes the largest channel, 200, and the inks are relative to it, so cyan is
  // 255 (none) while magenta and yellow are 0 (full).
  EXPECT_EQ(RgbToCmyk(TRGB{0, 0, 200}), (TCMYK{255, 0, 0, 200}));
}

// The profile path against ImageMagick converting the same inks with the same profiles.
TEST_F(Cms, ProfilePathMatchesImageMagick) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert}));
  bwtest::TempDir dir;
  const std::string cmyk_icc = dir.file("cmyk.icc"), srgb_icc = dir.file("srgb.icc");
  bwtest::WriteFileBytes(cmyk_icc, BuiltinBytes());
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  ASSERT_TRUE(cmsSaveProfileToFile(srgb, srgb_icc.c_str()));
  cmsCloseProfile(srgb);
  // Six pixels in red, green, blue order: black, white, red, a blue, a green and a mid gray.
  const std::vector<Byte> rgb = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 255, 90, 160, 30, 128, 128, 128};
  const std::string in = dir.file("in.rgb"), out = dir.file("out.cmyk");
  bwtest::WriteFileBytes(in, rgb);
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 6x1 -depth 8 rgb:" + Quote(in) + " -profile " +
                        Quote(srgb_icc) + " -profile " + Quote(cmyk_icc) + " -depth 8 cmyk:" + Quote(out)).exit_code, 0);
  const auto ink = bwtest::ReadFileBytes(out);
  // Six pixels of four inks make 24 bytes. The loop below indexes up to that size, so a short file
  // has to stop the test here.
  ASSERT_EQ(ink.size(), 24u);
  for (size_t i = 0; i < 6; ++i) {
    // The file holds red first and TRGB blue first, hence the reversed indices.
    const TCMYK ours = RgbToCmyk(TRGB{rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3]});
    const Byte mine[4] = {ours.c, ours.m, ours.y, ours.k};
    // ImageMagick writes the amount of ink, 255 being full, so our inverted value is turned round
    // before comparing. The tolerance of 3 allows for rounding differences between the two
    // conversions.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(255 - mine[c], ink[i * 4 + c], 3) << "pixel " << i << " ink " << c;
  }
}

TEST_F(Cms, RowConversionWithWeightsMovesPartWay) {
  const Byte cmyk[8] = {255, 255, 255, 255, 255, 255, 255, 0};
  // The starting pixels matter: a weighted conversion blends with what the destination already
  // holds, so the second pixel begins at 200 to make the blend visible.
  Byte full[6], weighted[6] = {0, 0, 0, 200, 200, 200};
  CmykRowToRgb(cmyk, full, 2, nullptr);
  // Weights are fractions of 2 to the power 18: 262144 is the whole way to the converted colour
  // and 131072 is half.
  const Integer weights[2] = {262144, 131072};
  CmykRowToRgb(cmyk, weighted, 2, weights);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(weighted[c], full[c]);
    // With a converted value of 30 and a start of 200, the difference is -170, half of it is -85,
    // and the result is 115.
    EXPECT_EQ(weighted[3 + c], Byte(200 + ((full[3 + c] - 200) * 131072 >> 18)));
  }
}

TEST_F(Cms, ScanlineFormulasForEachInputForm) {
  // Both switches are off so that the expected values depend on the plain formulas and on no
  // profile.
  PxGlobalSettings().UseCMYKProfile = false;
  PxGlobalSettings().EnableCMS = false;
  struct Case {
    const char* name;
    TPxColorSpace from, to;
    std::vector<Byte> in, want;
  };
  const Word r48 = 0x1234, g48 = 0xABCD, b48 = 0x00FF;
  std::vector<Byte> rgb48(6), rgb48se(6);
  std::memcpy(rgb48.data(), (const Word[]){r48, g48, b48}, 6);
  // i ^ 1 pairs 0 with 1, 2 with 3 and 4 with 5, which swaps the two bytes of each 16-bit channel.
  for (int i = 0; i < 6; ++i) rgb48se[i] = rgb48[i ^ 1];
  // In the red YCbCr case, 76 + 1.402 * 127 is about 254 for red, while green and blue fall to
  // about 0. The 48-bit cases keep the high byte of each channel, so 0x00FF becomes 0. CMYK6 holds
  // plain ink amounts, unlike the inverted CMYK, and its last two bytes must not affect the
  // result. The gray case gives (4200 + 800) / 100 = 50.
  const std::vector<Case> cases = {
      {"YCbCr gray", pxcmsYCBCR, pxcmsBGR, {128, 128, 128}, {128, 128, 128}},
      {"YCbCr clamped", pxcmsYCBCR, pxcmsBGR, {255, 255, 255}, {255, 120, 255}},
      {"YCbCr red", pxcmsYCBCR, pxcmsBGR, {76, 85, 255}, {0, 0, 254}},
      {"RGB", pxcmsRGB, pxcmsBGR, {1, 2, 3}, {3, 2, 1}},
      {"BGR", pxcmsBGR, pxcmsBGR, {1, 2, 3}, {1, 2, 3}},
      {"BGR to RGB", pxcmsBGR, pxcmsRGB, {1, 2, 3}, {3, 2, 1}},
      {"RGB48", pxcmsRGB48, pxcmsBGR, rgb48, {0x00, 0xAB, 0x12}},
      {"RGB48 swapped", pxcmsRGB48_SE, pxcmsBGR, rgb48se, {0x00, 0xAB, 0x12}},
      {"CMYK", pxcmsCMYK, pxcmsBGR, {255, 0, 255, 255}, {255, 0, 255}},
      {"CMYK6", pxcmsCMYK6, pxcmsBGR, {0, 255, 0, 0, 9, 9}, {255, 0, 255}},
      {"gray weights", pxcmsBGR, pxcmsGray8, {100, 0, 200}, {Byte((200 * 21 + 100 * 8) / 100)}},
      {"BGR to CMYK", pxcmsBGR, pxcmsCMYK, {0, 0, 0}, {255, 255, 255, 0}},
      {"gray to CMYK", pxcmsGray8, pxcmsCMYK, {200}, {255, 255, 255, 200}},
  };
  for (const auto& c : cases) {
    // The four spare 0xEE bytes act as a guard behind the pixel; the first of them is checked
    // after the call.
    std::vector<Byte> in = c.in, out(c.want.size() + 4, 0xEE);
    ConvertScanlineColors(in.data(), c.from, out.data(), c.to, 1, nullptr);
    EXPECT_EQ(std::vector<Byte>(out.begin(), out.begin() + long(c.want.size())), c.want) << c.name;
    EXPECT_EQ(out[c.want.size()], 0xEE) << c.name << ": wrote past the pixel";
    EXPECT_EQ(in, c.in) << c.name << ": input row changed";
  }
}

TEST_F(Cms, Cmyk6RowIsLeftAsItWasAndMatchesTheCmykRow) {
  std::vector<Byte> cmyk6, cmyk;
  for (int x = 0; x < 700; ++x) {
    const Byte ink[4] = {Byte(x), Byte(x * 3), Byte(255 - x), Byte(x / 3)};
    cmyk6.insert(cmyk6.end(), {ink[0], ink[1], ink[2], ink[3], 1, 2});
    // ~ works on an int, so the cast back to Byte is needed: ink 200 becomes 55, the inverted form
    // that pxcmsCMYK rows use.
    cmyk.insert(cmyk.end(), {Byte(~ink[0]), Byte(~ink[1]), Byte(~ink[2]), Byte(~ink[3])});
  }
  // Taken before the conversion, because the row is passed by a writable pointer and could be
  // inverted in place.
  const auto before = cmyk6;
  std::vector<Byte> a(700 * 3), b(700 * 3);
  ConvertScanlineColors(cmyk6.data(), pxcmsCMYK6, a.data(), pxcmsBGR, 700, nullptr);
  ConvertScanlineColors(cmyk.data(), pxcmsCMYK, b.data(), pxcmsBGR, 700, nullptr);
  EXPECT_EQ(cmyk6, before);
  EXPECT_EQ(a, b);
}

TEST_F(Cms, InputProfileConvertsWhenColourManagementIsOn) {
  PxGlobalSettings().UseCMYKProfile = false;  // so that the formula path is told apart
  const auto bytes = BuiltinBytes();
  TIOParamsVals params;
  params.InputICCProfile().LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  std::vector<Byte> row = {255, 255, 255, 200, 40, 90, 250, 255};
  std::vector<Byte> expect(6), got(6), formula(6);
  TPxICC srgb;
  srgb.Assign_sRGBProfile();
  TPxICC reference;
  reference.LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  // The expected colours come from a direct transform to sRGB, independent of the converter under
  // test.
  ASSERT_TRUE(reference.Transform(&srgb, pxcmsCMYK, pxcmsBGR, 0, 0, row.data(), expect.data(), 2));
  ConvertScanlineColors(row.data(), pxcmsCMYK, formula.data(), pxcmsBGR, 2, &params);
  // If both paths gave the same bytes, the comparisons below could not tell which one had run.
  ASSERT_NE(formula, expect);

  PxGlobalSettings().EnableCMS = true;
  ConvertScanlineColors(row.data(), pxcmsCMYK, got.data(), pxcmsBGR, 2, &params);
  EXPECT_EQ(got, expect);
  // The test never assigned an output profile, so the conversion itself must have set one up.
  EXPECT_TRUE(params.OutputICCProfile().IsValid());
  // Rows of another colour space than the profile's take the formulas.
  std::vector<Byte> bgr = {10, 20, 30}, out(3);
  ConvertScanlineColors(bgr.data(), pxcmsBGR, out.data(), pxcmsBGR, 1, &params);
  EXPECT_EQ(out, bgr);
  // Once the image is converted the profile is applied: later rows use the formulas.
  params.InputICCProfile().FreeTransform();
  ConvertScanlineColors(row.data(), pxcmsCMYK, got.data(), pxcmsBGR, 2, &params);
  EXPECT_EQ(got, formula);
  // Without a usable input profile the default profile stands in.
  params.InputICCProfile().Clear();
  params.DefaultICCProfile().LoadFromBuffer(bytes.data(), Integer(bytes.size()));
  ConvertScanlineColors(row.data(), pxcmsCMYK, got.data(), pxcmsBGR, 2, &params);
  EXPECT_EQ(got, expect);
}

TEST_F(Cms, InstallMakesTheConverterAndTheContainerUseTheProfile) {
  InstallColorManagement();
  EXPECT_EQ(PxGlobalSettings().ConvertColorFunction, &ConvertScanlineColors);
  // An ASSERT, since the bitmap conversion below is meant to go through this hook.
  ASSERT_NE(PxGlobalSettings().CmykRowToBgr, nullptr);
  TPxBitmap bitmap(3, 1, pxCMYK);
  Byte* p = bitmap.GetScanLine(0);
  const Byte cmyk[12] = {0, 255, 255, 255, 255, 0, 255, 255, 120, 130, 140, 150};
  std::memcpy(p, cmyk, 12);
  // The conversion replaces the pixel storage format, so the scan line is fetched again afterwards
  // instead of reusing p. The source inks stay available in cmyk.
  bitmap.SetPixelFormat(px24RGB);
  for (int x = 0; x < 3; ++x) {
    const TRGB want = CmykToRgb(TCMYK{cmyk[x * 4], cmyk[x * 4 + 1], cmyk[x * 4 + 2], cmyk[x * 4 + 3]});
    // Compares raw bytes, which relies on TRGB having the same three-byte layout as a 24-bit
    // pixel.
    EXPECT_EQ(std::memcmp(bitmap.GetScanLine(0) + x * 3, &want, 3), 0) << x;
  }
}

}  // namespace
