// Photoshop files against ImageMagick and exiftool: their files decode to ImageMagick's own
// pixels, ours open in ImageMagick with the pixels we wrote, and the resources travel both
// ways with exiftool.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/codecs/more/codec_harness.h"
#include "tests/codecs/photo/psd_test_util.h"
#include "imagebase/cms/cms_builtin_cmyk.h"
#include "platform/pximage/pixel_convert.h"
#include "tests/support/tool_files.h"

namespace psdtest {
namespace {

using bwtest::Quote;

// ImageMagick's picture: a gradient, a flat rectangle and noise (thousands of colours, and
// a transparency channel ImageMagick writes as a channel of its own).
const char kSource[] = "/usr/bin/convert -size 67x31 gradient:red-blue -fill '#30c060' "
                       "-draw 'rectangle 2,3 30,15' +noise Gaussian -depth 8 src.png";

struct ToolCase {
  const char* name;
  const char* make;  // from src.png
  int tolerance;     // 16-bit samples: ImageMagick rounds where we take the high byte
  // ImageMagick cannot read its own palette files: their pixels are compared with the same
  // picture it writes as PNG.
  const char* reference = nullptr;
};

const ToolCase kToolCases[] = {
    {"rgb_rle.psd", "/usr/bin/convert src.png -alpha off -type truecolor %s", 0},
    {"rgb_raw.psd", "/usr/bin/convert src.png -alpha off -type truecolor -compress none %s", 0},
    {"rgba.psd", "/usr/bin/convert src.png -alpha set -channel A -fx 'i < 30 ? 1 : i / w' +channel %s", 0},
    {"gray.psd", "/usr/bin/convert src.png -colorspace gray %s", 0},
    {"gray16.psd", "/usr/bin/convert src.png -colorspace gray -depth 16 %s", 1},
    {"rgb16.psd", "/usr/bin/convert src.png -depth 16 %s", 1},
    {"palette.psd", "/usr/bin/convert src.png -alpha off -colors 50 -type palette %s", 1, "palette.png"},
    {"bitmap.psd", "/usr/bin/convert src.png -alpha off -monochrome -depth 1 %s", 0},
};

class PsdTools : public bwtest::ToolFileSuite<PsdTools> {
 public:
  static std::vector<bwtest::ToolCommand> Commands() {
    std::vector<bwtest::ToolCommand> c{{"src.png", kSource}};
    for (const ToolCase& t : kToolCases) {
      c.push_back({t.name, t.make});
      if (t.reference) c.push_back({t.reference, t.make});
    }
    c.push_back({"cmyk.psd", "/usr/bin/convert src.png -alpha off -colorspace CMYK %s"});
    c.push_back({"cmyk16.psd", "/usr/bin/convert src.png -alpha off -colorspace CMYK -depth 16 %s"});
    c.push_back({"layers.psd", "/usr/bin/convert src.png \\( -size 10x8 xc:yellow -repage +5+3 \\) "
                               "\\( -size 12x6 xc:'rgba(0,0,255,0.5)' -repage +20+9 \\) -type truecolor %s"});
    return c;
  }

 protected:
  // ImageMagick's pixels of one image of a file, as 8-bit RGB.
  bwtest::PnmImage Theirs(const std::string& file, int index, const char* extra = "") {
    const std::string out = dir.file("theirs.ppm");
    bwtest::PnmImage img;
    EXPECT_TRUE(bwtest::ToolRgb(std::string(bwtest::kConvert) + " " + Quote(file + "[" + std::to_string(index) + "]") +
                                    " " + extra + " -depth 8 " + Quote("ppm:" + out), out, img))
        << file;
    return img;
  }
  bwtest::TempDir dir;
};

bwtest::PnmImage AlphaOf(const TPxBitmap& bitmap) {
  TPxBitmap alpha(bitmap.Width(), bitmap.Height(), px8g);
  if (const TPxBitmap* a = bitmap.AlphaChannelIfAny()) alpha.Assign(*a);
  else alpha.Fill(clWhite);
  return bwtest::RgbOf(alpha);
}

TEST_F(PsdTools, TheirFilesDecodeToTheirPixels) {
  ASSERT_TRUE(Files().made()) << Files().failure();
  for (const ToolCase& t : kToolCases) {
    const std::string path = Files().path(t.name);
    const std::string reference = t.reference ? Files().path(t.reference) : path;
    const Decoded d = Decode(bwtest::ReadFileBytes(path));
    ASSERT_FALSE(d.aborted) << t.name << ": " << d.reason;
    // One start and one end, though a single layer and the merged image are both read.
    EXPECT_EQ(std::count(d.reports.begin(), d.reports.end(), 0), 1) << t.name;
    ASSERT_FALSE(d.reports.empty());
    EXPECT_EQ(d.reports.back(), 100) << t.name;
    EXPECT_TRUE(std::is_sorted(d.reports.begin(), d.reports.end())) << t.name;
    const bwtest::PnmImage alpha = Theirs(reference, 0, "-alpha extract");
    EXPECT_LE(bwtest::MaxDiff(AlphaOf(d.bitmap), alpha), t.tolerance) << t.name;
    // Colours under transparency are stored matted with white, and ImageMagick's own
    // unmatting loses them: only opaque pixels are compared.
    bwtest::PnmImage ours = bwtest::RgbOf(d.bitmap), theirs = Theirs(reference, 0);
    ASSERT_EQ(ours.samples.size(), theirs.samples.size()) << t.name;
    for (size_t i = 0; i < ours.samples.size(); ++i)
      if (alpha.samples[i] != 255) ours.samples[i] = theirs.samples[i] = 0;
    EXPECT_LE(bwtest::MaxDiff(ours, theirs), t.tolerance) << t.name;
  }
}

// CMYK as stored: ImageMagick gives ink amounts, the container keeps 255 minus the ink.
TEST_F(PsdTools, TheirCmykKeepsItsInks) {
  ASSERT_TRUE(Files().made()) << Files().failure();
  for (const char* name : {"cmyk.psd", "cmyk16.psd"}) {
    const std::string path = Files().path(name);
    const Decoded d = Decode(bwtest::ReadFileBytes(path), {.native = true});
    ASSERT_FALSE(d.aborted) << d.reason;
    ASSERT_EQ(d.bitmap.PixelFormat(), pxCMYK);
    const std::string raw = dir.file("inks.cmyk");
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " " + Quote(path + "[0]") + " -depth 8 " + Quote("cmyk:" + raw))
                  .exit_code, 0);
    const Bytes inks = bwtest::ReadFileBytes(raw);
    ASSERT_EQ(inks.size(), size_t(d.bitmap.Width()) * d.bitmap.Height() * 4);
    int worst = 0;
    for (int y = 0; y < d.bitmap.Height(); ++y)
      for (int x = 0; x < d.bitmap.Width() * 4; ++x)
        worst = std::max(worst, std::abs(255 - d.bitmap.GetScanLine(y)[x] - inks[size_t(y) * d.bitmap.Width() * 4 + x]));
    // Sixteen-bit inks keep their high byte; ImageMagick rounds.
    EXPECT_LE(worst, std::string(name) == "cmyk16.psd" ? 1 : 0) << name;
    // Shown in 24-bit colour through the container's CMYK conversion (ImageMagick uses plain
    // formulas instead, so its colours are not the measure here).
    const Decoded shown = Decode(bwtest::ReadFileBytes(path));
    ASSERT_FALSE(shown.aborted) << shown.reason;
    TPxBitmap converted;
    ASSERT_TRUE(PxConvertBitmap(d.bitmap, converted, px24RGB));
    EXPECT_EQ(bwtest::MaxDiff(bwtest::RgbOf(shown.bitmap), bwtest::RgbOf(converted)), 0) << name;
  }
}

TEST_F(PsdTools, TheirLayersDecodeToTheirPixels) {
  ASSERT_TRUE(Files().made()) << Files().failure();
  const std::string path = Files().path("layers.psd");
  const Decoded d = Decode(bwtest::ReadFileBytes(path), {.load_layers = true});
  ASSERT_FALSE(d.aborted) << d.reason;
  ASSERT_EQ(d.layers.size(), 2u);
  const int where[2][2] = {{5, 3}, {20, 9}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(d.layers[size_t(i)]->PosX, where[i][0]);
    EXPECT_EQ(d.layers[size_t(i)]->PosY, where[i][1]);
    EXPECT_EQ(bwtest::MaxDiff(bwtest::RgbOf(d.layers[size_t(i)]->Bitmap), Theirs(path, i + 1)), 0) << i;
    EXPECT_LE(bwtest::MaxDiff(AlphaOf(d.layers[size_t(i)]->Bitmap), Theirs(path, i + 1, "-alpha extract")), 1) << i;
  }
  const Decoded merged = Decode(bwtest::ReadFileBytes(path));
  ASSERT_FALSE(merged.aborted) << merged.reason;
  EXPECT_EQ(bwtest::MaxDiff(bwtest::RgbOf(merged.bitmap), Theirs(path, 0)), 0);
}

TPxBitmap Picture(TPxPixelFormat pf, int w, int h) {
  TPxBitmap b(w, h, pf);
  for (int y = 0; y < h; ++y) {
    Byte* row = b.GetScanLine(y);
    for (int i = 0; i < b.RowLen(); ++i) row[i] = Byte((i * 7 + y * 13) ^ (i >> 2));
  }
  if (pf == px8p) {
    for (int i = 0; i < 256; ++i) b.SetPalette(i, TRGB{Byte(i * 5), Byte(i), Byte(255 - i)});
    b.SetPaletteUsed(256);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.GetScanLine(y)[x] %= 200;
  }
  return b;
}

TEST_F(PsdTools, OurFilesOpenInImageMagickWithOurPixels) {
  struct Case {
    TPxPixelFormat pf;
    bool alpha;
    int tolerance;
  };
  // ImageMagick reads no palette file, its own included; the palette files are checked by
  // our own reading alone.
  for (const Case& c : {Case{px24RGB, false, 0}, Case{px24RGB, true, 0}, Case{px8g, false, 0}, Case{px16g, false, 1},
                        Case{px48RGB, false, 1}, Case{px1g, false, 0}, Case{pxCMYK, false, 0}}) {
    const std::string label = std::to_string(int(c.pf)) + (c.alpha ? " with alpha" : "");
    TPxBitmap picture = Picture(c.pf, 45, 17);
    if (c.alpha)
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 45; ++x) picture.AlphaChannel().GetScanLine(y)[x] = Byte(x * 5 + y);
    TIOParamsVals params;
    const Encoded e = Encode(picture, params);
    ASSERT_FALSE(e.aborted) << label << ": " << e.reason;
    const std::string path = dir.file("ours.psd");
    bwtest::WriteFileBytes(path, e.bytes);
    if (c.pf == pxCMYK) {
      const std::string raw = dir.file("inks.cmyk");
      ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " " + Quote(path) + " -depth 8 " + Quote("cmyk:" + raw)).exit_code, 0);
      const Bytes inks = bwtest::ReadFileBytes(raw);
      ASSERT_EQ(inks.size(), size_t(45 * 17 * 4));
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 45 * 4; ++x)
          ASSERT_EQ(255 - picture.GetScanLine(y)[x], inks[size_t(y * 45 * 4 + x)]) << x << "," << y;
      continue;
    }
    // Without layers ImageMagick takes a fourth channel for a spare channel, not the
    // transparency: the colours are what it shows.
    EXPECT_LE(bwtest::MaxDiff(Theirs(path, 0), bwtest::RgbOf(picture)), c.tolerance) << label;
  }
}

std::string ExifTool(const std::string& path, const std::string& tag) {
  std::string out = bwtest::Run("exiftool -s3 " + tag + " " + Quote(path)).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Resolution, IPTC, XMP and the ICC profile: ours read by exiftool, exiftool's read by us.
TEST_F(PsdTools, ResourcesTravelWithExiftool) {
  ASSERT_TRUE(bwtest::HaveTool("exiftool"));
  // Any whole profile serves: the built-in CMYK one.
  size_t icc_length = 0;
  const Byte* icc_bytes = BuiltinCmykProfileBytes(icc_length);
  ASSERT_NE(icc_bytes, nullptr);
  const std::string icc = dir.file("cmyk.icc");
  bwtest::WriteFileBytes(icc, Bytes(icc_bytes, icc_bytes + icc_length));
  TPxBitmap picture = Picture(px24RGB, 20, 10);
  TIOParamsVals params;
  params.SetDpiX(240);
  params.SetDpiY(120);
  params.WriteIPTCField(2, 5, "Harbour");
  params.SetXMP_Info("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                     "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>brackwater</dc:format>"
                     "</rdf:Description></rdf:RDF></x:xmpmeta>");
  const Bytes profile = bwtest::ReadFileBytes(icc);
  ASSERT_FALSE(profile.empty());
  params.InputICCProfile().LoadFromBuffer(profile.data(), Integer(profile.size()));
  const std::string ours = dir.file("ours.psd");
  bwtest::WriteFileBytes(ours, Encode(picture, params).bytes);
  EXPECT_EQ(ExifTool(ours, "-Photoshop:XResolution"), "240");
  EXPECT_EQ(ExifTool(ours, "-Photoshop:YResolution"), "120");
  EXPECT_EQ(ExifTool(ours, "-IPTC:ObjectName"), "Harbour");
  EXPECT_EQ(ExifTool(ours, "-XMP:Format"), "brackwater");
  EXPECT_EQ(bwtest::Run("exiftool -b -ICC_Profile " + Quote(ours) + " | cmp -s - " + Quote(icc)).exit_code, 0);

  ASSERT_EQ(bwtest::Run("exiftool -q -overwrite_original -Photoshop:XResolution=300 -Photoshop:YResolution=200 "
                        "-IPTC:ObjectName=Quay -XMP:Title=Pier " + Quote(ours)).exit_code, 0);
  const Decoded d = Decode(bwtest::ReadFileBytes(ours));
  ASSERT_FALSE(d.aborted) << d.reason;
  EXPECT_EQ(d.params->DpiX(), 300);
  EXPECT_EQ(d.params->DpiY(), 200);
  EXPECT_EQ(d.params->ReadIPTCField(2, 5), "Quay");
  EXPECT_NE(d.params->XMP_Info().find("Pier"), std::string::npos);
  ASSERT_TRUE(d.params->InputICCProfile().IsValid());
  EXPECT_EQ(Bytes(d.params->InputICCProfile().Raw(), d.params->InputICCProfile().Raw() + d.params->InputICCProfile().RawLength()),
            profile);
}

}  // namespace
}  // namespace psdtest
