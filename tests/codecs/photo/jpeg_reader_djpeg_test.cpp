// Our reader against djpeg over the same library: every coding process, sampling, colour
// space and scale must give the very same samples.
#include <gtest/gtest.h>

#include <string>

#include "imagebase/cms/cms_builtin_cmyk.h"
#include "platform/pximage/global_settings.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/sample_diff.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;
using jpegtest::DecodeFile;
using jpegtest::DecodeOptions;
using jpegtest::LoadPnm;
using jpegtest::MustRun;

// One file made by cjpeg and one way to read it. The scale is a denominator: 4 asks djpeg for 1/4
// and our reader for ioJPEG_QUARTER. With native set, the reader is asked to keep the file's own
// pixel format.
struct DjpegCase {
  const char* name;
  const char* cjpeg;  // options; the source is gray for -grayscale files
  int width, height;
  int scale;
  bool native;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DjpegCase; failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const DjpegCase& c, std::ostream* os) { *os << c.name; }

class ReaderMatchesDjpeg : public ::testing::TestWithParam<DjpegCase> {};

TEST_P(ReaderMatchesDjpeg, SameSamples) {
  const DjpegCase& c = GetParam();
  bwtest::TempDir dir;
  const std::string src = dir.file("src.ppm"), jpg = dir.file("a.jpg"), ref = dir.file("ref.pnm");
  bwtest::WritePnm(src, jpegtest::TestPicture(c.width, c.height));
  MustRun(std::string("cjpeg ") + c.cjpeg + " -outfile " + Quote(jpg) + " " + Quote(src));
  MustRun("djpeg -pnm -scale 1/" + std::to_string(c.scale) + " -outfile " + Quote(ref) + " " + Quote(jpg));

  TIOParamsVals params;
  // The chain takes any denominator other than 1, 2 and 4 as an eighth, so a new scale in the case
  // list needs its own branch here.
  params.SetJPEG_Scale(c.scale == 1 ? ioJPEG_FULLSIZE : c.scale == 2 ? ioJPEG_HALF : c.scale == 4 ? ioJPEG_QUARTER : ioJPEG_EIGHTH);
  DecodeOptions options;
  options.NativePixelFormat = c.native;
  const jpegtest::DecodeResult r = DecodeFile(jpg, params, options);
  ASSERT_FALSE(r.aborted);
  const bwtest::PnmImage expected = LoadPnm(ref);
  // libjpeg rounds scaled sizes up, so 203 x 157 at 1/8 becomes 26 x 20. Rows, width and height
  // are all counted after scaling, and djpeg's file supplies the numbers.
  EXPECT_EQ(r.rows, expected.height);
  EXPECT_EQ(params.Width(), expected.width);
  EXPECT_EQ(params.Height(), expected.height);
  EXPECT_EQ(params.JPEG_Scale_Used(), c.scale);
  bwtest::PnmImage ours = jpegtest::ToPnm(r.bitmap);
  if (expected.channels == 1 && ours.channels == 3) {
    // A gray file in a 24-bit container: all three samples carry the gray level.
    bwtest::PnmImage gray = expected;
    // The copy of the reference lends its size and channel count; its samples are overwritten with
    // ours, so the comparison after the loop still tests our decode.
    for (int y = 0; y < ours.height; ++y)
      for (int x = 0; x < ours.width; ++x) {
        EXPECT_EQ(ours.at(x, y, 0), ours.at(x, y, 1));
        EXPECT_EQ(ours.at(x, y, 2), ours.at(x, y, 1));
        gray.at(x, y, 0) = ours.at(x, y, 0);
      }
    ours = gray;
  }
  ASSERT_EQ(ours.channels, expected.channels);
  EXPECT_TRUE(ours.samples == expected.samples);
}

// 203 x 157 is no multiple of a block size: with 16-pixel units 11 columns and 13 rows are left
// over, so partly filled edge blocks are tested along with each process. The names become test
// names, for which GoogleTest takes letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderMatchesDjpeg,
    ::testing::Values(DjpegCase{"baseline420", "-quality 85", 203, 157, 1, false},
                      DjpegCase{"sampling444", "-sample 1x1", 203, 157, 1, false},
                      DjpegCase{"sampling422", "-sample 2x1", 203, 157, 1, false},
                      DjpegCase{"progressive", "-progressive", 203, 157, 1, false},
                      DjpegCase{"arithmetic", "-arithmetic", 203, 157, 1, false},
                      DjpegCase{"arithmeticProgressive", "-arithmetic -progressive", 120, 90, 1, false},
                      DjpegCase{"restartRows", "-restart 1", 203, 157, 1, false},
                      DjpegCase{"restartBlocksOptimized", "-restart 7B -optimize", 203, 157, 1, false},
                      DjpegCase{"rgbCoded", "-rgb", 203, 157, 1, false},
                      DjpegCase{"grayNative", "-grayscale", 203, 157, 1, true},
                      DjpegCase{"grayIn24Bit", "-grayscale", 203, 157, 1, false},
                      DjpegCase{"half", "", 203, 157, 2, false},
                      DjpegCase{"quarter", "", 203, 157, 4, false},
                      DjpegCase{"eighth", "", 203, 157, 8, false},
                      DjpegCase{"progressiveEighth", "-progressive", 203, 157, 8, false},
                      DjpegCase{"sampling422Quarter", "-sample 2x1", 203, 157, 4, false},
                      DjpegCase{"grayHalf", "-grayscale", 203, 157, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// djpeg shows CMYK as RGB with each sample the rounded product of ink-free amounts.
Byte DjpegCmykSample(Byte c, Byte k) { return Byte(double(c) * double(k) / 255.0 + 0.5); }

struct CmykCase {
  const char* name;
  bool imagemagick;  // else our writer
  TIOJPEGColorspace space;
};

class CmykFiles : public ::testing::TestWithParam<CmykCase> {
 protected:
  // The switch is global and the test turns it off. TearDown runs after a failed assertion too, so
  // later tests do not inherit the changed setting.
  void SetUp() override { saved_ = PxGlobalSettings().UseCMYKProfile; }
  void TearDown() override { PxGlobalSettings().UseCMYKProfile = saved_; }
  bool saved_ = true;
};

// Adobe files (inverted samples): YCCK from ImageMagick, CMYK and YCCK from our writer.
TEST_P(CmykFiles, NativeSamplesAndFormulaPathMatchDjpeg) {
  const CmykCase& c = GetParam();
  bwtest::TempDir dir;
  const std::string src = dir.file("src.ppm"), jpg = dir.file("c.jpg"), ref = dir.file("ref.ppm");
  const bwtest::PnmImage picture = jpegtest::TestPicture(97, 61);
  bwtest::WritePnm(src, picture);
  if (c.imagemagick) {
    MustRun(std::string(bwtest::kConvert) + " " + Quote(src) + " -colorspace CMYK " + Quote(jpg));
  } else {
    TPxBitmap bitmap = jpegtest::FromPnm(picture);
    TIOParamsVals out;
    out.SetJPEG_ColorSpace(c.space);
    bwtest::WriteFileBytes(jpg, jpegtest::Encode(bitmap, out));
  }
  // djpeg judges the files of our own writer too: an error made alike in our writer and our reader
  // would cancel out in a round trip, but not here.
  MustRun("djpeg -pnm -outfile " + Quote(ref) + " " + Quote(jpg));
  const bwtest::PnmImage expected = LoadPnm(ref);

  TIOParamsVals params;
  DecodeOptions native;
  native.NativePixelFormat = true;
  const jpegtest::DecodeResult n = DecodeFile(jpg, params, native);
  ASSERT_FALSE(n.aborted);
  EXPECT_EQ(params.JPEG_ColorSpace(), c.space);
  EXPECT_EQ(params.SamplesPerPixel(), 4);
  ASSERT_EQ(n.bitmap.PixelFormat(), pxCMYK);
  ASSERT_EQ(n.bitmap.Width(), expected.width);
  // Counting gives one failure for a wrong decode instead of up to 97 * 61 * 3 = 17751. Each
  // colour sample is scaled by the fourth one: 200 with 128 gives 100.39, so djpeg must show 100.
  int mismatches = 0;
  for (int y = 0; y < expected.height; ++y) {
    const Byte* row = n.bitmap.GetScanLine(y);
    for (int x = 0; x < expected.width; ++x)
      for (int ch = 0; ch < 3; ++ch)
        mismatches += DjpegCmykSample(row[x * 4 + ch], row[x * 4 + 3]) != expected.at(x, y, ch);
  }
  EXPECT_EQ(mismatches, 0);

  // The formula path into 24 bits divides where djpeg rounds: at most one level apart.
  PxGlobalSettings().UseCMYKProfile = false;
  TIOParamsVals rgb_params;
  const jpegtest::DecodeResult rgb = DecodeFile(jpg, rgb_params);
  ASSERT_FALSE(rgb.aborted);
  ASSERT_EQ(rgb.bitmap.PixelFormat(), px24RGB);
  const bwtest::SampleDiff diff = bwtest::CompareSamples(jpegtest::ToPnm(rgb.bitmap).samples, expected.samples);
  ASSERT_TRUE(diff.comparable);
  // 201 with 128 gives 100.89, which djpeg rounds to 101 while a division that drops the fraction
  // gives 100. A larger difference could not come from rounding.
  EXPECT_LE(diff.max, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CmykFiles,
                         ::testing::Values(CmykCase{"imageMagickYcck", true, ioJPEG_YCbCrK},
                                           CmykCase{"ourCmyk", false, ioJPEG_CMYK},
                                           CmykCase{"ourYcck", false, ioJPEG_YCbCrK}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
