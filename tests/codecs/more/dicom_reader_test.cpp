// DICOM: files made by dcmtk's tools from pictures and from small files of our own read to
// dcm2pnm's pixels with the same window and carry dcmdump's elements; the frame, window,
// range and photometric rules on hand-made files; damaged files fail with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>

#include "tests/codecs/more/dicom_builder.h"
#include "tests/support/tool_files.h"

namespace bwtest {
namespace {

// The test image of 16-bit signed frames: a ramp with a bright square that moves by frame,
// from well below to well above the window, rescaled by an intercept of -24.
constexpr int kW = 40, kH = 30, kFrames = 3;
int StoredSample(int x, int y, int f) {
  const bool square = x >= 5 + 5 * f && x < 15 + 5 * f && y >= 8 && y < 18;
  return square ? 2800 - 37 * y : -1200 + (x * 97 + y * 13) % 3900;
}

Bytes SignedFramesFile() {
  std::vector<int> samples;
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) samples.push_back(StoredSample(x, y, f));
  DicomBuilder b;
  b.Image(kW, kH, 1, "MONOCHROME2", 16, 16, 1, kFrames);
  b.Text(0x0028, 0x1050, "DS", "400\\500").Text(0x0028, 0x1051, "DS", "1200").Text(0x0028, 0x1052, "DS", "-24");
  b.Text(0x0028, 0x1053, "DS", "1");
  return b.Pixels(DicomBuilder::Words(samples), true).bytes();
}

class DicomToolFiles : public ToolFileSuite<DicomToolFiles, ::testing::TestWithParam<std::string>> {
 public:
  static std::vector<ToolInput> Inputs() {
    const Bytes b = SignedFramesFile();
    return {{"signed.dcm", std::string(b.begin(), b.end())}};
  }
  static std::vector<ToolCommand> Commands() {
    return {
        {"implicit.dcm", "dcmconv +ti signed.dcm %s"},
        {"explicit.dcm", "dcmconv +te signed.dcm %s"},
        {"bigendian.dcm", "dcmconv +tb signed.dcm %s"},
        {"rle.dcm", "dcmcrle signed.dcm %s"},
        {"lossless_sv1.dcm", "dcmcjpeg +e1 signed.dcm %s"},
        {"lossless_sv4.dcm", "dcmcjpeg +el +sv 4 signed.dcm %s"},
        // Frames in fragments of 1 KB, found through the offset table.
        {"lossless_fragments.dcm", "dcmcjpeg +e1 +fs 1 signed.dcm %s"},
    };
  }
};

TEST_P(DicomToolFiles, EveryFrameReadsToDcm2pnmsPixelsWithTheFilesWindow) {
  ASSERT_TRUE(ToolsInstalled({"dcmconv", "dcmcrle", "dcmcjpeg", "dcmdjpeg", "dcm2pnm", kConvert}));
  ASSERT_TRUE(Files().made()) << Files().failure();
  const Bytes file = ReadFileBytes(Files().path(GetParam()));
  for (int f = 0; f < kFrames; ++f) {
    DicomRead r;
    r.params.SetImageIndex(f);
    ReadDicom(file, r);
    ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
    EXPECT_EQ(r.params.ImageCount(), kFrames);
    EXPECT_EQ(r.params.BitsPerSample(), 16);
    ASSERT_EQ(r.bitmap.PixelFormat(), px16g);
    PnmImage tool;
    ASSERT_TRUE(ToolFrame16(Files(), GetParam(), f, tool));
    ASSERT_EQ(tool.width, kW);
    ASSERT_EQ(tool.height, kH);
    // The window's arithmetic truncates where dcm2pnm rounds: one level of 65,536 apart.
    EXPECT_LE(WorstDiff(SamplesOf(r.bitmap), tool), 1) << "frame " << f;
  }
}

// The elements dcmdump lists at the top level: tag, representation and value text.
struct DumpLine {
  std::string vr, value;
};
std::map<std::pair<int, int>, DumpLine> DumpTopLevel(const std::string& path) {
  std::map<std::pair<int, int>, DumpLine> out;
  const CommandResult r = Run("dcmdump -q +L -Un " + Quote(path));
  std::istringstream lines(r.out);
  std::string line;
  const std::regex element(R"(^\(([0-9a-f]{4}),([0-9a-f]{4})\) (\w\w) (.*?)\s+#)");
  std::smatch m;
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, m, element)) continue;
    out[{std::stoi(m[1], nullptr, 16), std::stoi(m[2], nullptr, 16)}] = {m[3], m[4]};
    // The reader stops at the image's pixel data.
    if (m[1] == "7fe0" && m[2] == "0010") break;
  }
  return out;
}

TEST_P(DicomToolFiles, ElementsAgreeWithDcmdump) {
  ASSERT_TRUE(ToolsInstalled({"dcmdump"}));
  ASSERT_TRUE(Files().made()) << Files().failure();
  DicomRead r;
  ReadDicom(ReadFileBytes(Files().path(GetParam())), r, true);
  ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
  const auto dump = DumpTopLevel(Files().path(GetParam()));
  const TPxDICOMTags& tags = r.params.DICOM_Tags();
  ASSERT_GT(dump.size(), 10u);
  EXPECT_EQ(size_t(tags.Count()), dump.size());
  for (const auto& [key, line] : dump) {
    const Integer i = tags.IndexOf(Word(key.first), Word(key.second));
    ASSERT_GE(i, 0) << std::hex << key.first << "," << key.second;
    const TPxDICOMTag* tag = tags.GetTag(i);
    EXPECT_EQ(std::string(tag->DataType, 2), line.vr) << std::hex << key.first << "," << key.second;
    if (line.vr == "US" || line.vr == "UL" || line.vr == "SS" || line.vr == "SL") {
      EXPECT_EQ(tags.GetTagString(i), line.value) << std::hex << key.first << "," << key.second;
    } else if (line.value.size() >= 2 && line.value.front() == '[' && line.value.back() == ']') {
      std::string ours = tags.GetTagString(i);
      while (!ours.empty() && ours.back() == ' ') ours.pop_back();
      EXPECT_EQ(ours, line.value.substr(1, line.value.size() - 2)) << std::hex << key.first << "," << key.second;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TransferSyntaxes, DicomToolFiles,
                         ::testing::Values("signed.dcm", "implicit.dcm", "explicit.dcm", "bigendian.dcm", "rle.dcm",
                                           "lossless_sv1.dcm", "lossless_sv4.dcm", "lossless_fragments.dcm"),
                         [](const auto& info) { return TestNamePart(info.param); });


// An 8-bit palette image of an odd size with full tables, and 8-bit grey samples each in a
// 16-bit word: layouts img2dcm does not make from a picture.
Bytes OddPaletteFile() {
  std::vector<int> red, green, blue;
  for (int i = 0; i < 256; ++i) red.push_back(i * 257), green.push_back((255 - i) * 257), blue.push_back((i * 7 % 256) * 257);
  DicomBuilder b;
  b.Image(7, 5, 1, "PALETTE COLOR", 8, 8, 0, 0);
  const auto descriptor = DicomBuilder::Words({256, 0, 16});
  b.Element(0x0028, 0x1101, "US", descriptor).Element(0x0028, 0x1102, "US", descriptor).Element(0x0028, 0x1103, "US", descriptor);
  b.Element(0x0028, 0x1201, "OW", DicomBuilder::Words(red));
  b.Element(0x0028, 0x1202, "OW", DicomBuilder::Words(green));
  b.Element(0x0028, 0x1203, "OW", DicomBuilder::Words(blue));
  std::vector<uint8_t> indexes;
  for (int i = 0; i < 35; ++i) indexes.push_back(uint8_t(i * 37));
  return b.Pixels(indexes, true).bytes();
}

Bytes GreyInWordsFile() {
  DicomBuilder b;
  b.Image(7, 5, 1, "MONOCHROME2", 16, 8, 0, 0);
  // From black to white, so that dcm2pnm's stretch to the samples' range leaves them be.
  std::vector<int> samples;
  for (int i = 0; i < 35; ++i) samples.push_back(i * 255 / 34);
  return b.Pixels(DicomBuilder::Words(samples), true).bytes();
}

// Eight-bit and colour files made by dcmtk from ImageMagick's pictures: JPEG frames as
// img2dcm wraps them, RGB from a BMP, RLE colour, baseline JPEG of a grey file, and the
// explicit big-endian syntax, whose 8-bit samples travel in 16-bit words.
class DicomToolPictures : public ToolFileSuite<DicomToolPictures, ::testing::TestWithParam<std::string>> {
 public:
  static std::vector<ToolInput> Inputs() {
    const Bytes palette = OddPaletteFile(), words = GreyInWordsFile();
    return {{"odd_palette.dcm", std::string(palette.begin(), palette.end())},
            {"grey_in_words.dcm", std::string(words.begin(), words.end())}};
  }
  static std::vector<ToolCommand> Commands() {
    const std::string c = kConvert;
    return {
        {"grey.jpg", c + " -size 48x32 gradient:black-white -depth 8 %s"},
        {"colour.jpg", c + " -size 48x32 gradient:red-blue -fill '#30c060' -draw 'rectangle 2,3 24,16' -quality 90 %s"},
        {"colour.bmp", c + " colour.jpg -type truecolor BMP3:%s"},
        {"odd_colour.bmp", c + " colour.jpg -resize 47x31! -type truecolor BMP3:%s"},
        {"odd_grey.jpg", c + " -size 47x31 gradient:black-white -depth 8 %s"},
        {"odd_grey_native.dcm", "img2dcm odd_grey.jpg odd_grey_jpeg.dcm && dcmdjpeg odd_grey_jpeg.dcm %s"},
        {"odd_grey_bigendian.dcm", "dcmconv +tb odd_grey_native.dcm %s"},
        {"odd_colour_native.dcm", "img2dcm -i BMP odd_colour.bmp %s"},
        {"odd_colour_bigendian.dcm", "dcmconv +tb odd_colour_native.dcm %s"},
        {"odd_palette_bigendian.dcm", "dcmconv +tb odd_palette.dcm %s"},
        {"grey_in_words_bigendian.dcm", "dcmconv +tb grey_in_words.dcm %s"},
        {"grey_jpeg.dcm", "img2dcm grey.jpg %s"},
        {"colour_jpeg.dcm", "img2dcm colour.jpg %s"},
        {"colour_native.dcm", "img2dcm -i BMP colour.bmp %s"},
        {"colour_rle.dcm", "dcmcrle colour_native.dcm %s"},
        {"grey_native.dcm", "dcmdjpeg grey_jpeg.dcm %s"},
        {"grey_baseline.dcm", "dcmcjpeg +eb grey_native.dcm %s"},
        {"grey_lossless.dcm", "dcmcjpeg +e1 grey_native.dcm %s"},
        {"colour_lossless.dcm", "dcmcjpeg +e1 colour_native.dcm %s"},
        // One frame in fragments of 1 KB, with and without an offset table.
        {"colour_baseline_fragments.dcm", "dcmcjpeg +eb +fs 1 colour_native.dcm %s"},
        {"colour_rle_fragments.dcm", "dcmcrle +fs 1 -ot colour_native.dcm %s"},
        {"grey_bigendian.dcm", "dcmconv +tb grey_native.dcm %s"},
        {"colour_bigendian.dcm", "dcmconv +tb colour_native.dcm %s"},
    };
  }
};

// The largest difference each file may show against dcm2pnm: JPEG frames are decoded by a
// different library build (its rounding of the inverse transform and of the colour
// conversion), the rest must match.
int Tolerance(const std::string& name) { return name.find("jpeg") != std::string::npos || name.find("baseline") != std::string::npos ? 3 : 0; }

TEST_P(DicomToolPictures, ReadToDcm2pnmsPixels) {
  ASSERT_TRUE(ToolsInstalled({"img2dcm", "dcmcrle", "dcmcjpeg", "dcmdjpeg", "dcm2pnm", kConvert}));
  ASSERT_TRUE(Files().made()) << Files().failure();
  const std::string name = GetParam();
  DicomRead r;
  ReadDicom(ReadFileBytes(Files().path(name)), r);
  ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
  const std::string plain = Files().path(name + ".plain.dcm"), ppm = Files().path(name + ".ppm");
  PnmImage tool;
  // The grey JPEG frames are windowed by their range as ours are.
  ASSERT_TRUE(ToolRgb("(dcmdjpeg " + Quote(Files().path(name)) + " " + Quote(plain) + " 2>/dev/null || cp " +
                          Quote(Files().path(name)) + " " + Quote(plain) + ") && dcm2pnm -q +Wm +op " + Quote(plain) +
                          " " + Quote(ppm),
                      ppm, tool));
  ASSERT_EQ(r.bitmap.Width(), tool.width);
  ASSERT_EQ(r.bitmap.Height(), tool.height);
  EXPECT_LE(MaxDiff(RgbOf(r.bitmap), tool), Tolerance(name));
}

// Frames of an odd number of 8-bit samples in big-endian words: every frame after the first
// starts inside a word.
TEST(DicomBigEndian, FramesOfOddLengthReadToDcm2pnmsFrames) {
  ASSERT_TRUE(ToolsInstalled({"dcmconv", "dcm2pnm", kConvert}));
  constexpr int kFrameCount = 3;
  std::vector<uint8_t> samples;
  for (int f = 0; f < kFrameCount; ++f)
    for (int i = 0; i < 9; ++i) samples.push_back(uint8_t((i * 4 + f * 3) % 9 * 255 / 8));  // 0 to 255 in each frame
  DicomBuilder b;
  b.Image(3, 3, 1, "MONOCHROME2", 8, 8, 0, kFrameCount);
  TempDir dir;
  WriteFileBytes(dir.file("little.dcm"), b.Pixels(samples, true).bytes());
  ASSERT_EQ(bwtest::Run("dcmconv +tb " + Quote(dir.file("little.dcm")) + " " + Quote(dir.file("big.dcm"))).exit_code, 0);
  const Bytes big = ReadFileBytes(dir.file("big.dcm"));
  for (int f = 0; f < kFrameCount; ++f) {
    DicomRead r;
    r.params.SetImageIndex(f);
    ReadDicom(big, r);
    ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
    const std::string ppm = dir.file("frame" + std::to_string(f) + ".ppm");
    PnmImage tool;
    ASSERT_TRUE(ToolRgb("dcm2pnm -q +Wm +F " + std::to_string(f + 1) + " +op " + Quote(dir.file("big.dcm")) + " " +
                            Quote(ppm),
                        ppm, tool));
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), tool), 0) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, DicomToolPictures,
                         ::testing::Values("grey_jpeg.dcm", "colour_jpeg.dcm", "colour_native.dcm", "colour_rle.dcm",
                                           "grey_native.dcm", "grey_baseline.dcm", "grey_lossless.dcm",
                                           "colour_lossless.dcm", "colour_baseline_fragments.dcm",
                                           "colour_rle_fragments.dcm", "colour_bigendian.dcm",
                                           "odd_colour_bigendian.dcm", "grey_bigendian.dcm", "odd_grey_bigendian.dcm",
                                           "odd_palette_bigendian.dcm", "grey_in_words_bigendian.dcm"),
                         [](const auto& info) { return TestNamePart(info.param); });

// JPEG 2000 frames (dcmtk here has no encoder for them): OpenJPEG's code stream of a grey
// picture, lossless, wrapped in a file of our own under both transfer syntaxes.
TEST(DicomJpeg2000, FramesOfBothSyntaxesReadToTheSourcePixels) {
  ASSERT_TRUE(ToolsInstalled({"opj_compress", kConvert}));
  TempDir dir;
  ASSERT_EQ(bwtest::Run(std::string(kConvert) + " -size 24x16 gradient:black-white -depth 8 " + Quote(dir.file("g.pgm")) +
                " && opj_compress -n 2 -i " + Quote(dir.file("g.pgm")) + " -o " + Quote(dir.file("g.j2k")) + " >/dev/null")
                .exit_code,
            0);
  PnmImage source;
  ASSERT_TRUE(ReadPnm(dir.file("g.pgm"), source));
  const Bytes code = ReadFileBytes(dir.file("g.j2k"));
  for (const char* ts : {"1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91"}) {
    DicomBuilder b(ts);
    b.Image(24, 16, 1, "MONOCHROME2", 8, 8, 0, 0);
    Bytes fragment = code;
    if (fragment.size() % 2) fragment.push_back(0);
    const uint32_t n = uint32_t(fragment.size());
    b.Open(0x7FE0, 0x0010, "OB").Item(0).Item(n).Raw(fragment).Delimiter(0xE0DD);
    DicomRead r;
    ReadDicom(b.bytes(), r);
    ASSERT_FALSE(r.progress.Aborted()) << ts << ": " << r.reason.Text();
    PnmImage ours = RgbOf(r.bitmap);
    PnmImage expected = RgbOf(r.bitmap);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x)
        for (int ch = 0; ch < 3; ++ch) expected.at(x, y, ch) = source.at(x, y, 0);
    EXPECT_EQ(MaxDiff(ours, expected), 0) << ts;
  }
}

// JPEG 2000 frames of more than 8 bits keep every bit for the window: OpenJPEG's lossless code
// stream of 16- and 12-bit grey pictures, wrapped under both syntaxes, read to the samples of
// the same picture stored uncompressed, and to dcm2pnm's windowed picture of that file.
constexpr int kJ2kW = 24, kJ2kH = 16;
std::vector<int> WideRamp(int bits) {
  std::vector<int> out;
  const int top = (1 << bits) - 1;
  for (int y = 0; y < kJ2kH; ++y)
    for (int x = 0; x < kJ2kW; ++x) out.push_back((x * top / (kJ2kW - 1) + y * 977) % (top + 1));
  return out;
}

std::string WidePgm(int bits) {
  std::string pgm = "P5\n" + std::to_string(kJ2kW) + " " + std::to_string(kJ2kH) + "\n" +
                    std::to_string((1 << bits) - 1) + "\n";
  for (int v : WideRamp(bits)) pgm += char(v >> 8), pgm += char(v & 0xFF);
  return pgm;
}

DicomBuilder WideGrey(const std::string& ts, int bits) {
  DicomBuilder b(ts);
  b.Image(kJ2kW, kJ2kH, 1, "MONOCHROME2", 16, bits, 0, 0);
  const int top = (1 << bits) - 1;
  b.Text(0x0028, 0x1050, "DS", std::to_string(top / 3)).Text(0x0028, 0x1051, "DS", std::to_string(top / 2));
  return b;
}

class DicomWideJpeg2000 : public ToolFileSuite<DicomWideJpeg2000, ::testing::TestWithParam<int>> {
 public:
  static std::vector<ToolInput> Inputs() {
    std::vector<ToolInput> in;
    for (int bits : {16, 12}) {
      const Bytes plain = WideGrey("1.2.840.10008.1.2.1", bits).Pixels(DicomBuilder::Words(WideRamp(bits)), true).bytes();
      in.push_back({"wide" + std::to_string(bits) + ".pgm", WidePgm(bits)});
      in.push_back({"wide" + std::to_string(bits) + ".dcm", std::string(plain.begin(), plain.end())});
    }
    return in;
  }
  static std::vector<ToolCommand> Commands() {
    return {{"wide16.j2k", "opj_compress -n 2 -i wide16.pgm -o %s >/dev/null"},
            {"wide12.j2k", "opj_compress -n 2 -i wide12.pgm -o %s >/dev/null"}};
  }
};

TEST_P(DicomWideJpeg2000, FramesKeepEveryBitForTheWindow) {
  ASSERT_TRUE(ToolsInstalled({"opj_compress", "dcm2pnm", kConvert}));
  ASSERT_TRUE(Files().made()) << Files().failure();
  const int bits = GetParam();
  const std::string name = "wide" + std::to_string(bits);
  DicomRead plain;
  ReadDicom(ReadFileBytes(Files().path(name + ".dcm")), plain);
  ASSERT_FALSE(plain.progress.Aborted()) << plain.reason.Text();
  PnmImage tool;
  ASSERT_TRUE(ToolFrame16(Files(), name + ".dcm", 0, tool));
  Bytes code = ReadFileBytes(Files().path(name + ".j2k"));
  if (code.size() % 2) code.push_back(0);
  for (const char* ts : {"1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91"}) {
    DicomBuilder b = WideGrey(ts, bits);
    b.Open(0x7FE0, 0x0010, "OB").Item(0).Item(uint32_t(code.size())).Raw(code).Delimiter(0xE0DD);
    DicomRead r;
    ReadDicom(b.bytes(), r);
    ASSERT_FALSE(r.progress.Aborted()) << ts << ": " << r.reason.Text();
    ASSERT_EQ(r.bitmap.PixelFormat(), px16g) << ts;
    const std::vector<int> ours = SamplesOf(r.bitmap);
    EXPECT_EQ(ours, SamplesOf(plain.bitmap)) << ts;
    // The window's arithmetic truncates where dcm2pnm rounds: one level of 65,536 apart.
    EXPECT_LE(WorstDiff(ours, tool), 1) << ts;
  }
}

INSTANTIATE_TEST_SUITE_P(Bits, DicomWideJpeg2000, ::testing::Values(16, 12),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

}  // namespace
}  // namespace bwtest
