// JPEG-compressed TIFF pages in the colour forms libtiff writes and reads: photometric RGB,
// whose JPEG data holds red, green and blue as they are (ImageMagick's and tiffcp's RGB
// choice), and photometric YCbCr; and the writer's own JPEG pages. Each decodes to what
// libtiff's own RGBA rendering shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/codecs/photo/tiff_test_decode.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/support/mini_tiff.h"
#include "tests/support/sample_diff.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_files.h"

namespace {

// libtiff's rendering of the page as red, green, blue.
std::vector<uint16_t> LibtiffRendering(const std::string& file, const bwtest::TempDir& dir) {
  const std::string out = dir.file("rgba.tif");
  const auto r = bwtest::Run("tiff2rgba -c none " + bwtest::Quote(file) + " " + bwtest::Quote(out), true);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  bwtest::MiniTiffPage page;
  EXPECT_TRUE(bwtest::ReadMiniTiff(bwtest::ReadFileBytes(out), page));
  std::vector<uint16_t> rgb;
  for (const auto& strip : page.strips)
    for (size_t i = 0; i + 3 < strip.size(); i += 4) rgb.insert(rgb.end(), {strip[i], strip[i + 1], strip[i + 2]});
  return rgb;
}

// The page read into both containers is within the JPEG libraries' rounding of libtiff's.
void ExpectLibtiffsPixels(const std::string& file) {
  bwtest::TempDir dir;
  const std::vector<uint16_t> reference = LibtiffRendering(file, dir);
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(file);
  for (const bool native : {false, true}) {
    SCOPED_TRACE(native ? "native pixel formats" : "24-bit container");
    const auto d = tifftest::DecodeBytes(bytes, native);
    ASSERT_FALSE(d->aborted) << d->reason;
    const bwtest::SampleDiff diff = bwtest::CompareSamples(tifftest::Rgb8(d->bitmap), reference);
    ASSERT_TRUE(diff.comparable);
    EXPECT_LE(diff.max, 2);
    EXPECT_LT(diff.mean, 0.5);
  }
}

struct ToolPage {
  const char* file;
  const char* photometric;  // as tiffinfo names it
};

void PrintTo(const ToolPage& p, std::ostream* os) { *os << p.file; }

const ToolPage kToolPages[] = {
    {"magick_rgb.tif", "RGB color"},
    {"tiffcp_rgb_strips.tif", "RGB color"},
    {"tiffcp_rgb_tiles_big_endian.tif", "RGB color"},
    {"tiffcp_ycbcr_strips.tif", "YCbCr"},
};

class TiffJpegToolPages : public bwtest::ToolFileSuite<TiffJpegToolPages, ::testing::TestWithParam<ToolPage>> {
 public:
  static std::vector<bwtest::ToolCommand> Commands() {
    const std::string c = bwtest::kConvert;
    return {
        {"photo.ppm", c + " -size 67x45 -seed 3 plasma:fractal -depth 8 %s"},
        {"plain.tif", c + " photo.ppm -compress none %s"},
        {"magick_rgb.tif", c + " photo.ppm -compress JPEG %s"},
        {"tiffcp_rgb_strips.tif", "tiffcp -c jpeg:r -r 16 plain.tif %s"},
        {"tiffcp_rgb_tiles_big_endian.tif", "tiffcp -c jpeg:r -t -w 16 -l 32 -B plain.tif %s"},
        {"tiffcp_ycbcr_strips.tif", "tiffcp -c jpeg -r 16 plain.tif %s"},
    };
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"tiffcp", "tiffinfo", "tiff2rgba", bwtest::kConvert}));
    ASSERT_TRUE(Files().made()) << "the tools failed on " << Files().failure();
  }
};

TEST_P(TiffJpegToolPages, DecodeToLibtiffsRendering) {
  const std::string file = Files().path(GetParam().file);
  const tifftest::ToolReport info = tifftest::TiffInfo(file);
  ASSERT_EQ(info.exit_code, 0) << info.out;
  ASSERT_NE(info.out.find("Compression Scheme: JPEG"), std::string::npos) << info.out;
  ASSERT_NE(info.out.find(std::string("Photometric Interpretation: ") + GetParam().photometric), std::string::npos)
      << info.out;
  ExpectLibtiffsPixels(file);
}

INSTANTIATE_TEST_SUITE_P(Writers, TiffJpegToolPages, ::testing::ValuesIn(kToolPages), [](const auto& info) {
  const std::string name = info.param.file;
  return name.substr(0, name.find('.'));
});

struct WrittenPage {
  const char* name;
  TPxPixelFormat pf;
  TIOJPEGColorspace space;
  TIOTIFFPhotometInterpret photometric;
  Integer samples;
};

void PrintTo(const WrittenPage& p, std::ostream* os) { *os << p.name; }

class TiffJpegWrittenPages : public ::testing::TestWithParam<WrittenPage> {};

// What the writer makes libtiff reads without a word and renders as our reader does.
TEST_P(TiffJpegWrittenPages, LibtiffReadsThemAsWeDo) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"tiffinfo", "tiff2rgba"}));
  const WrittenPage& c = GetParam();
  TPxBitmap picture = tifftest::Picture(c.pf, 53, 37);
  TIOParamsVals params;
  params.SetBitsPerSample(8);
  params.SetSamplesPerPixel(c.samples);
  params.SetTIFF_PhotometInterpret(c.photometric);
  params.SetTIFF_Compression(ioTIFF_JPEG);
  params.SetTIFF_JPEGColorSpace(c.space);
  const tifftest::Written w = tifftest::Encode(&picture, params);
  ASSERT_FALSE(w.aborted);
  bwtest::TempDir dir;
  const std::string path = dir.file("written.tif");
  bwtest::WriteFileBytes(path, w.bytes);
  const tifftest::ToolReport info = tifftest::TiffInfo(path);
  ASSERT_EQ(info.exit_code, 0) << info.out;
  EXPECT_EQ(info.out.find("Warning"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Compression Scheme: JPEG"), std::string::npos) << info.out;
  ExpectLibtiffsPixels(path);
}

INSTANTIATE_TEST_SUITE_P(
    ColourSpaces, TiffJpegWrittenPages,
    ::testing::Values(WrittenPage{"ycbcr", px24RGB, ioJPEG_YCbCr, ioTIFF_RGB, 3},
                      WrittenPage{"rgb", px24RGB, ioJPEG_RGB, ioTIFF_RGB, 3},
                      WrittenPage{"grey_of_colour", px24RGB, ioJPEG_GRAYLEV, ioTIFF_RGB, 3},
                      WrittenPage{"grey", px8g, ioJPEG_YCbCr, ioTIFF_BLACKISZERO, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
