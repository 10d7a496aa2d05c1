// DICOM: files made by dcmtk's tools from pictures and from small files of our own read to
// dcm2pnm's pixels with the same window and carry dcmdump's elements; the frame, window,
// range and photometric rules on hand-made files; damaged files fail with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>

#include "codecs/more/dicom/dicom.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/codecs/more/dicom_builder.h"
#include "tests/support/tool_files.h"

namespace bwtest {
namespace {

struct DicomRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  ProgressProbe progress;
  TFailureReason reason;
};

void ReadDicom(const Bytes& bytes, DicomRead& out, bool preview = false) {
  out.progress.rec.Reason = &out.reason;
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  DecodeDicom(s, out.params, &out.bitmap, out.progress.rec, preview);
}

std::vector<int> Samples16(const TPxBitmap& b) {
  std::vector<int> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(reinterpret_cast<const Word*>(b.GetScanLine(y))[x]);
  return out;
}

std::vector<int> Samples8(const TPxBitmap& b) {
  std::vector<int> out;
  const int per = b.PixelFormat() == px24RGB ? 3 : 1;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width() * per; ++x) out.push_back(b.GetScanLine(y)[x]);
  return out;
}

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
    };
  }
};

// dcm2pnm's frame with the file's first window, as 16-bit samples.
bool ToolFrame16(const ToolFileSet& files, const std::string& name, int frame, PnmImage& out) {
  const std::string png = files.path(name + std::to_string(frame) + ".png");
  const std::string pgm = files.path(name + std::to_string(frame) + ".pgm");
  // dcm2pnm renders compressed frames only once dcmdjpeg has expanded them.
  const std::string plain = files.path(name + ".plain.dcm");
  const std::string cmd = "(dcmdjpeg " + Quote(files.path(name)) + " " + Quote(plain) + " 2>/dev/null || cp " +
                          Quote(files.path(name)) + " " + Quote(plain) + ") && dcm2pnm -q +Wi 1 +F " + std::to_string(frame + 1) + " +on2 " + Quote(plain) +
                          " " + Quote(png) + " && " + kConvert + " " + Quote(png) + " -depth 16 " + Quote(pgm);
  return Run(cmd).exit_code == 0 && ReadPnm(pgm, out);
}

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
    const std::vector<int> ours = Samples16(r.bitmap);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - int(tool.samples[i])));
    // The window's arithmetic truncates where dcm2pnm rounds: one level of 65,536 apart.
    EXPECT_LE(worst, 1) << "frame " << f;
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
                                           "lossless_sv1.dcm", "lossless_sv4.dcm"),
                         [](const auto& info) { return TestNamePart(info.param); });

}  // namespace
}  // namespace bwtest
