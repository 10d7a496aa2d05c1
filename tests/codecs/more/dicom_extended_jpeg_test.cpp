// The 12-bit sequential JPEG decoder: at 8 bits it gives djpeg's accurate-integer samples
// exactly for every sampling, restart and scan layout cjpeg writes; at 12 bits, DICOM frames
// that dcmcjpeg compressed read to the very samples of dcmdjpeg's expansion and to dcm2pnm's
// windowed picture; what it does not decode, and damaged data, fail with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "codecs/more/dicom/dicom_extended_jpeg.h"
#include "tests/codecs/more/dicom_builder.h"
#include "tests/support/tool_files.h"

namespace bwtest {
namespace {

constexpr int kPictureW = 61, kPictureH = 43;

// The scan script of a sequential file with one component a scan.
constexpr char kOneComponentScans[] = "0;\n1;\n2;\n";

class DicomEightBitJpegs : public ToolFileSuite<DicomEightBitJpegs, ::testing::TestWithParam<std::string>> {
 public:
  static std::vector<ToolInput> Inputs() { return {{"scans.txt", kOneComponentScans}}; }
  static std::vector<ToolCommand> Commands() {
    return {
        {"picture.ppm", ToolPictureCommand("picture.ppm", kPictureW, kPictureH)},
        {"grey.jpg", "cjpeg -grayscale -quality 85 -outfile %s picture.ppm"},
        {"s444.jpg", "cjpeg -sample 1x1 -quality 92 -outfile %s picture.ppm"},
        {"s422.jpg", "cjpeg -sample 2x1 -quality 75 -outfile %s picture.ppm"},
        {"s420.jpg", "cjpeg -sample 2x2 -quality 80 -outfile %s picture.ppm"},
        // Restart markers every 3 units, and every row of units.
        {"s420_restart.jpg", "cjpeg -sample 2x2 -restart 3B -outfile %s picture.ppm"},
        {"grey_restart.jpg", "cjpeg -grayscale -restart 1 -outfile %s picture.ppm"},
        // Each component in a scan of its own, the tables between the scans.
        {"s420_scans.jpg", "cjpeg -sample 2x2 -scans scans.txt -outfile %s picture.ppm"},
        // Coarse quantisation needs 16-bit tables, which make it an extended frame.
        {"coarse.jpg", "cjpeg -quality 3 -sample 2x1 -outfile %s picture.ppm"},
    };
  }
};

TEST_P(DicomEightBitJpegs, DecodeToDjpegsAccurateIntegerSamples) {
  ASSERT_TRUE(ToolsInstalled({"cjpeg", "djpeg", kConvert}));
  ASSERT_TRUE(Files().made()) << Files().failure();
  const std::string name = GetParam();
  const Bytes jpeg = ReadFileBytes(Files().path(name));
  TJpegSamples ours;
  std::string why;
  ASSERT_TRUE(DecodeExtendedJpeg(jpeg.data(), jpeg.size(), Int64(1) << 24, true, ours, why)) << why;
  const std::string pnm = Files().path(name + ".pnm");
  ASSERT_EQ(bwtest::Run("djpeg -dct int -pnm -outfile " + Quote(pnm) + " " + Quote(Files().path(name))).exit_code, 0);
  PnmImage tool;
  ASSERT_TRUE(ReadPnm(pnm, tool));
  EXPECT_EQ(ours.Precision, 8);
  ASSERT_EQ(ours.Width, kPictureW);
  ASSERT_EQ(ours.Height, kPictureH);
  ASSERT_EQ(ours.Components, tool.channels);
  ASSERT_EQ(ours.Samples.size(), tool.samples.size());
  size_t differing = 0;
  for (size_t i = 0; i < tool.samples.size(); ++i) differing += ours.Samples[i] != tool.samples[i];
  EXPECT_EQ(differing, 0u) << "of " << tool.samples.size();
}

INSTANTIATE_TEST_SUITE_P(Layouts, DicomEightBitJpegs,
                         ::testing::Values("grey.jpg", "s444.jpg", "s422.jpg", "s420.jpg", "s420_restart.jpg",
                                           "grey_restart.jpg", "s420_scans.jpg", "coarse.jpg"),
                         [](const auto& info) { return TestNamePart(info.param); });

// 12-bit frames: edges, a ramp across the whole range and a noisy square that moves by frame.
constexpr int kW = 45, kH = 37, kFrames = 2;
int TwelveBitSample(int x, int y, int f) {
  if (x >= 6 + 9 * f && x < 22 + 9 * f && y >= 5 && y < 21) return 3000 + ((x * 7919 + y * 104729) % 1000);
  return (x * 4095) / (kW - 1) / 2 + (y % 7) * 150;
}

// Signed: the same picture moved down by half the range, so half its samples are negative.
Bytes TwelveBitFile(const std::string& photometric, bool isSigned = false) {
  std::vector<int> samples;
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) samples.push_back(TwelveBitSample(x, y, f) - (isSigned ? 2048 : 0));
  DicomBuilder b;
  b.Image(kW, kH, 1, photometric, 16, 12, isSigned ? 1 : 0, kFrames);
  b.Text(0x0028, 0x1050, "DS", isSigned ? "-248" : "1800").Text(0x0028, 0x1051, "DS", "2600");
  return b.Pixels(DicomBuilder::Words(samples), true).bytes();
}

class DicomTwelveBitJpegs : public ToolFileSuite<DicomTwelveBitJpegs, ::testing::TestWithParam<std::string>> {
 public:
  static std::vector<ToolInput> Inputs() {
    const Bytes m2 = TwelveBitFile("MONOCHROME2"), m1 = TwelveBitFile("MONOCHROME1"),
                sig = TwelveBitFile("MONOCHROME2", true);
    return {{"m2.dcm", std::string(m2.begin(), m2.end())},
            {"m1.dcm", std::string(m1.begin(), m1.end())},
            {"signed.dcm", std::string(sig.begin(), sig.end())}};
  }
  static std::vector<ToolCommand> Commands() {
    return {
        {"ext.dcm", "dcmcjpeg +ee m2.dcm %s"},
        {"ext_q40.dcm", "dcmcjpeg +ee +q 40 m2.dcm %s"},
        {"ext_mono1.dcm", "dcmcjpeg +ee m1.dcm %s"},
        {"ext_fragments.dcm", "dcmcjpeg +ee +fs 1 m2.dcm %s"},
        {"ext_signed.dcm", "dcmcjpeg +ee signed.dcm %s"},
        {"ext.expanded.dcm", "dcmdjpeg ext.dcm %s"},
        {"ext_q40.expanded.dcm", "dcmdjpeg ext_q40.dcm %s"},
        {"ext_mono1.expanded.dcm", "dcmdjpeg ext_mono1.dcm %s"},
        {"ext_fragments.expanded.dcm", "dcmdjpeg ext_fragments.dcm %s"},
        {"ext_signed.expanded.dcm", "dcmdjpeg ext_signed.dcm %s"},
    };
  }
};

std::string ExpandedName(const std::string& name) { return name.substr(0, name.size() - 4) + ".expanded.dcm"; }

// Both range modes: the window stretched over 16 bits, and the samples as they are.
TEST_P(DicomTwelveBitJpegs, FramesEqualDcmdjpegsSamplesInBothRangeModes) {
  ASSERT_TRUE(ToolsInstalled({"dcmcjpeg", "dcmdjpeg"}));
  ASSERT_TRUE(Files().made()) << Files().failure();
  const Bytes compressed = ReadFileBytes(Files().path(GetParam()));
  const Bytes plain = ReadFileBytes(Files().path(ExpandedName(GetParam())));
  for (TPxDICOMRange range : {pxdrAdjust, pxdrSetBlackWhite})
    for (int f = 0; f < kFrames; ++f) {
      DicomRead ours, tool;
      ours.params.SetImageIndex(f), tool.params.SetImageIndex(f);
      ours.params.SetDICOM_Range(range), tool.params.SetDICOM_Range(range);
      ReadDicom(compressed, ours);
      ReadDicom(plain, tool);
      ASSERT_FALSE(ours.progress.Aborted()) << ours.reason.Text();
      ASSERT_FALSE(tool.progress.Aborted()) << tool.reason.Text();
      ASSERT_EQ(ours.bitmap.PixelFormat(), px16g);
      EXPECT_EQ(ours.params.BitsPerSample(), 12);
      EXPECT_EQ(ours.params.ImageCount(), kFrames);
      EXPECT_EQ(SamplesOf(ours.bitmap), SamplesOf(tool.bitmap)) << "frame " << f << " range " << int(range);
    }
}

// dcm2pnm's picture of the frame with the file's window, as 16-bit samples.
TEST_P(DicomTwelveBitJpegs, FramesReadToDcm2pnmsPixelsWithTheFilesWindow) {
  ASSERT_TRUE(ToolsInstalled({"dcmdjpeg", "dcm2pnm", kConvert}));
  ASSERT_TRUE(Files().made()) << Files().failure();
  const Bytes compressed = ReadFileBytes(Files().path(GetParam()));
  for (int f = 0; f < kFrames; ++f) {
    DicomRead ours;
    ours.params.SetImageIndex(f);
    ReadDicom(compressed, ours);
    ASSERT_FALSE(ours.progress.Aborted()) << ours.reason.Text();
    PnmImage tool;
    ASSERT_TRUE(ToolFrame16(Files(), GetParam(), f, tool));
    ASSERT_EQ(tool.width, kW);
    ASSERT_EQ(tool.height, kH);
    // The window's arithmetic truncates where dcm2pnm rounds: one level of 65,536 apart.
    EXPECT_LE(WorstDiff(SamplesOf(ours.bitmap), tool), 1) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DicomTwelveBitJpegs,
                         ::testing::Values("ext.dcm", "ext_q40.dcm", "ext_mono1.dcm", "ext_fragments.dcm", "ext_signed.dcm"),
                         [](const auto& info) { return TestNamePart(info.param); });

// What the decoder refuses, each with the reason that names it: a progressive frame that
// dcmcjpeg wrote at 12 bits, and damaged copies of a cjpeg frame.
TEST(DicomTwelveBitJpegRefusals, ProgressiveTwelveBitFramesFailSayingSo) {
  ASSERT_TRUE(ToolsInstalled({"dcmcjpeg"}));
  TempDir dir;
  WriteFileBytes(dir.file("m2.dcm"), TwelveBitFile("MONOCHROME2"));
  ASSERT_EQ(bwtest::Run("cd " + Quote(dir.path().string()) + " && dcmcjpeg +ep +bt m2.dcm prog.dcm").exit_code, 0);
  // dcmcjpeg names its own (retired) syntax for progressive frames; under the extended
  // syntax's name the frame reaches the decoder.
  Bytes file = ReadFileBytes(dir.file("prog.dcm"));
  const std::string progressive = "1.2.840.10008.1.2.4.55", extended = "1.2.840.10008.1.2.4.51";
  const auto at = std::search(file.begin(), file.end(), progressive.begin(), progressive.end());
  ASSERT_NE(at, file.end());
  std::copy(extended.begin(), extended.end(), at);
  DicomRead r;
  ReadDicom(file, r);
  EXPECT_TRUE(r.progress.Aborted());
  EXPECT_NE(r.reason.Text().find("progressive"), std::string::npos) << r.reason.Text();
}

// The offset of the first byte after the first marker M in a JPEG.
size_t AfterMarker(const Bytes& j, uint8_t m) {
  for (size_t i = 0; i + 1 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == m) return i + 2;
  return 0;
}

TEST(DicomTwelveBitJpegRefusals, DamagedDataFailsWithAReason) {
  ASSERT_TRUE(ToolsInstalled({"cjpeg", kConvert}));
  TempDir dir;
  ASSERT_EQ(bwtest::Run(ToolPictureCommand(dir.file("p.ppm"), 40, 40) + " && cjpeg -restart 1 -outfile " +
                Quote(dir.file("p.jpg")) + " " + Quote(dir.file("p.ppm")))
                .exit_code,
            0);
  const Bytes good = ReadFileBytes(dir.file("p.jpg"));
  const size_t sof = AfterMarker(good, 0xC0), sos = AfterMarker(good, 0xDA);
  ASSERT_GT(sof, 0u);
  ASSERT_GT(sos, 0u);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"progressive", [&](Bytes& j) { j[sof - 1] = 0xC2; }, "progressive"},
      {"arithmetic", [&](Bytes& j) { j[sof - 1] = 0xC9; }, "arithmetic"},
      {"16 bits", [&](Bytes& j) { j[sof + 2] = 16; }, "precision"},
      {"two components", [&](Bytes& j) { j[sof + 7] = 2; }, "number of components"},
      {"huge", [&](Bytes& j) { j[sof + 3] = j[sof + 5] = 0xFF, j[sof + 4] = j[sof + 6] = 0xF0; }, "more samples"},
      {"sampling 3 and 2", [&](Bytes& j) { j[sof + 9] = 0x31, j[sof + 12] = 0x21; }, "sampling"},
      {"no quantisation table", [&](Bytes& j) { j[sof + 10] = 3; }, "quantisation table"},
      {"not sequential", [&](Bytes& j) { j[sos + 2 + 1 + 2 * 3 + 1] = 10; }, "not a sequential"},
      {"cut in its data", [&](Bytes& j) { j.resize(sos + (j.size() - sos) / 2); }, "ends before"},
      {"restart markers lost", [&](Bytes& j) {
         for (size_t i = sos; i + 1 < j.size();)
           if (j[i] == 0xFF && j[i + 1] >= 0xD0 && j[i + 1] <= 0xD7) j.erase(j.begin() + long(i), j.begin() + long(i) + 2);
           else ++i;
       }, "restart interval"},
  };
  for (const Case& c : cases) {
    Bytes j = good;
    c.damage(j);
    TJpegSamples img;
    std::string why;
    EXPECT_FALSE(DecodeExtendedJpeg(j.data(), j.size(), Int64(1) << 24, true, img, why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace
}  // namespace bwtest
