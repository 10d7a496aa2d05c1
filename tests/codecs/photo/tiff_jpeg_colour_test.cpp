// JPEG-compressed TIFF pages in the colour forms libtiff writes and reads: photometric RGB,
// whose JPEG data holds red, green and blue as they are (ImageMagick's and tiffcp's RGB
// choice), and photometric YCbCr; and the writer's own JPEG pages. Each decodes to what
// libtiff's own RGBA rendering shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagebase/cms/cms_convert.h"
#include "tests/codecs/photo/tiff_test_decode.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/support/mini_tiff.h"
#include "tests/support/sample_diff.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_files.h"

namespace {

// The bytes of the strips a libtiff tool ("tiff2rgba", "tiffcp") writes uncompressed from
// the file's first page.
std::vector<uint8_t> LibtiffOutput(const std::string& tool, const std::string& file, const bwtest::TempDir& dir) {
  const std::string out = dir.file("libtiff.tif");
  const auto r = bwtest::Run(tool + " -c none " + bwtest::Quote(file) + " " + bwtest::Quote(out), true);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  bwtest::MiniTiffPage page;
  EXPECT_TRUE(bwtest::ReadMiniTiff(bwtest::ReadFileBytes(out), page));
  std::vector<uint8_t> bytes;
  for (const auto& strip : page.strips) bytes.insert(bytes.end(), strip.begin(), strip.end());
  return bytes;
}

// libtiff's rendering of the page as red, green, blue.
std::vector<uint16_t> LibtiffRendering(const std::string& file, const bwtest::TempDir& dir) {
  const std::vector<uint8_t> rgba = LibtiffOutput("tiff2rgba", file, dir);
  std::vector<uint16_t> rgb;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return rgb;
}

// The inks libtiff decodes a separated page to.
std::vector<uint16_t> LibtiffInks(const std::string& file, const bwtest::TempDir& dir) {
  const std::vector<uint8_t> inks = LibtiffOutput("tiffcp", file, dir);
  return std::vector<uint16_t>(inks.begin(), inks.end());
}

// The colours of an ink container as the reader's colour converter makes them.
std::vector<uint16_t> ConvertedInks(const TPxBitmap& cmyk) {
  TPxBitmap rgb;
  rgb.Allocate(cmyk.Width(), cmyk.Height(), px24RGB);
  for (int y = 0; y < cmyk.Height(); ++y)
    ActiveColorConverter()(const_cast<Byte*>(cmyk.GetScanLine(y)), pxcmsCMYK, rgb.GetScanLine(y), pxcmsBGR,
                           cmyk.Width(), nullptr);
  return tifftest::Rgb8(rgb);
}

// The page is read within the JPEG libraries' rounding of libtiff's reading: its rendering
// into either container; a separated page's inks into the native one, and into the 24-bit
// container as the colours of those inks.
void ExpectLibtiffsPixels(const std::string& file, bool separated) {
  bwtest::TempDir dir;
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(file);
  const auto native = tifftest::DecodeBytes(bytes, true);
  const auto full = tifftest::DecodeBytes(bytes, false);
  ASSERT_FALSE(native->aborted) << native->reason;
  ASSERT_FALSE(full->aborted) << full->reason;
  std::vector<std::pair<bwtest::SampleDiff, const char*>> diffs;
  if (separated) {
    diffs.push_back({bwtest::CompareSamples(tifftest::Inks(native->bitmap), LibtiffInks(file, dir)), "inks"});
    const bwtest::SampleDiff colours = bwtest::CompareSamples(tifftest::Rgb8(full->bitmap), ConvertedInks(native->bitmap));
    ASSERT_TRUE(colours.comparable);
    EXPECT_EQ(colours.max, 0) << "the colours of the inks";
  } else {
    const std::vector<uint16_t> rendering = LibtiffRendering(file, dir);
    diffs.push_back({bwtest::CompareSamples(tifftest::Rgb8(native->bitmap), rendering), "native pixel formats"});
    diffs.push_back({bwtest::CompareSamples(tifftest::Rgb8(full->bitmap), rendering), "24-bit container"});
  }
  for (const auto& [diff, what] : diffs) {
    ASSERT_TRUE(diff.comparable) << what;
    EXPECT_LE(diff.max, 2) << what;
    EXPECT_LT(diff.mean, 0.5) << what;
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
    {"magick_cmyk.tif", "separated"},
    {"tiffcp_cmyk_strips.tif", "separated"},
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
        {"plain_cmyk.tif", c + " photo.ppm -colorspace CMYK -compress none %s"},
        {"magick_cmyk.tif", c + " photo.ppm -colorspace CMYK -compress JPEG %s"},
        {"tiffcp_cmyk_strips.tif", "tiffcp -c jpeg -r 16 plain_cmyk.tif %s"},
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
  ExpectLibtiffsPixels(file, GetParam().photometric == std::string("separated"));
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
  ASSERT_TRUE(bwtest::ToolsInstalled({"tiffcp", "tiffinfo", "tiff2rgba"}));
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
  ExpectLibtiffsPixels(path, c.space == ioJPEG_CMYK);
}

INSTANTIATE_TEST_SUITE_P(
    ColourSpaces, TiffJpegWrittenPages,
    ::testing::Values(WrittenPage{"ycbcr", px24RGB, ioJPEG_YCbCr, ioTIFF_RGB, 3},
                      WrittenPage{"rgb", px24RGB, ioJPEG_RGB, ioTIFF_RGB, 3},
                      WrittenPage{"grey_of_colour", px24RGB, ioJPEG_GRAYLEV, ioTIFF_RGB, 3},
                      WrittenPage{"grey", px8g, ioJPEG_YCbCr, ioTIFF_BLACKISZERO, 1},
                      WrittenPage{"cmyk", pxCMYK, ioJPEG_CMYK, ioTIFF_CMYK, 4},
                      WrittenPage{"cmyk_of_colour", px24RGB, ioJPEG_CMYK, ioTIFF_CMYK, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
