// Lossless JPEG transforms against jpegtran over the same library: every code on every
// sampling, gray and progressive files, at sizes that are and are not whole iMCUs, must
// decode to the very samples jpegtran -trim gives; the crop region is widened to the iMCU
// grid; markers travel as asked (read back by exiftool); the EXIF block follows the turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/photo/jpeg/jpeg_transform.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/full_disk_stream.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;
using jpegtest::MustRun;

std::vector<uint8_t> TransformBytes(const std::vector<uint8_t>& input, Integer code, bool gray, Integer markers,
                                    TRect crop, bool update_exif, bool& aborted) {
  TMemoryStream in, out;
  in.Write(input.data(), Int64(input.size()));
  in.SetPosition(0);
  TAbortFlag flag{false};
  TProgressRec progress;
  progress.Aborting = &flag;
  TransformJpeg(in, out, progress, code, gray, markers, crop, update_exif);
  aborted = flag;
  return out.Release();
}

// Transforms the file into out_path; fails the test when the transform aborts.
void TransformFile(const std::string& in_path, const std::string& out_path, Integer code, bool gray = false,
                   Integer markers = jmCopyAll, TRect crop = {}, bool update_exif = false) {
  bool aborted = true;
  const std::vector<uint8_t> out =
      TransformBytes(bwtest::ReadFileBytes(in_path), code, gray, markers, crop, update_exif, aborted);
  ASSERT_FALSE(aborted) << "code " << code;
  bwtest::WriteFileBytes(out_path, out);
}

// The samples djpeg decodes, as the file's bytes.
std::vector<uint8_t> Samples(const std::string& jpeg, const std::string& pnm) {
  MustRun("djpeg -pnm -outfile " + Quote(pnm) + " " + Quote(jpeg));
  return bwtest::ReadFileBytes(pnm);
}

std::string Exiftool(const std::string& args, const std::string& file) {
  const bwtest::CommandResult r = bwtest::Run("exiftool -s -s -s " + args + " " + Quote(file), true);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return r.out;
}

// ---- The widened crop region -----------------------------------------------------------

struct CropCase {
  const char* name;
  Integer width, height, mcu_w, mcu_h;
  TRect rect;
  bool ok;
  TJpegCropRegion region;
};

TEST(JpegCropRegion, IsTheRectangleWidenedToWholeIMcus) {
  const CropCase cases[] = {
      {"the example: 4:2:0, 100 x 50 at 10,10", 1000, 750, 16, 16, {10, 10, 109, 59}, true, {0, 0, 112, 64}},
      {"inside, off the grid", 1000, 750, 16, 16, {100, 100, 130, 120}, true, {96, 96, 48, 32}},
      {"4:2:2 iMCUs are 16 x 8", 1000, 750, 16, 8, {20, 20, 40, 40}, true, {16, 16, 32, 32}},
      {"past the far edges: up to the last whole iMCU", 1000, 750, 16, 16, {900, 700, 5000, 5000}, true,
       {896, 688, 96, 48}},
      {"starting in the partial edge iMCU keeps that part", 1000, 750, 16, 16, {995, 745, 999, 749}, true,
       {992, 736, 8, 14}},
      {"a negative origin starts at 0", 64, 64, 8, 8, {-5, -5, 3, 3}, true, {0, 0, 8, 8}},
      {"one pixel", 64, 64, 8, 8, {0, 0, 0, 0}, true, {0, 0, 8, 8}},
      {"right of the image", 64, 64, 8, 8, {64, 0, 70, 10}, false, {}},
      {"below the image", 64, 64, 8, 8, {0, 64, 10, 70}, false, {}},
      {"empty", 64, 64, 8, 8, {10, 10, 9, 20}, false, {}},
  };
  for (const CropCase& c : cases) {
    TJpegCropRegion region;
    EXPECT_EQ(WidenJpegCrop(c.width, c.height, c.mcu_w, c.mcu_h, c.rect, region), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(region, c.region) << c.name;
    }
  }
}

// ---- Every code against jpegtran ---------------------------------------------------------

struct SourceCase {
  const char* name;
  const char* cjpeg;
  int width, height;
  bool gray_source;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// jpegtran's options for each code, trimmed as ours always is.
std::string JpegtranOptions(Integer code) {
  switch (code) {
    case jtFlipHorizontal: return "-flip horizontal -trim";
    case jtFlipVertical: return "-flip vertical -trim";
    case jtTranspose: return "-transpose -trim";
    case jtTransverse: return "-transverse -trim";
    case jtRotate90: return "-rotate 90 -trim";
    case jtRotate180: return "-rotate 180 -trim";
    case jtRotate270: return "-rotate 270 -trim";
    default: return "-copy all";
  }
}

class TransformMatchesJpegtran : public ::testing::TestWithParam<SourceCase> {};

TEST_P(TransformMatchesJpegtran, EveryCodeGivesTheSameSamples) {
  const SourceCase& c = GetParam();
  bwtest::TempDir dir;
  const std::string src = dir.file("src.pnm"), jpg = dir.file("a.jpg");
  bwtest::WritePnm(src, jpegtest::TestPicture(c.width, c.height, c.gray_source ? 1 : 3));
  MustRun(std::string("cjpeg ") + c.cjpeg + " -outfile " + Quote(jpg) + " " + Quote(src));
  for (Integer code = 2; code <= 9; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const std::string ours = dir.file("ours.jpg"), theirs = dir.file("theirs.jpg");
    TransformFile(jpg, ours, code);
    MustRun("jpegtran " + JpegtranOptions(code) + " -outfile " + Quote(theirs) + " " + Quote(jpg));
    EXPECT_EQ(Samples(ours, dir.file("ours.pnm")), Samples(theirs, dir.file("theirs.pnm")));
  }
  // A crop off the iMCU grid: the region jpegtran is asked for is the widened one.
  const TRect rect{5, 3, 40, 30};
  const bool chroma_halved = std::string(c.cjpeg).find("2x") != std::string::npos;
  const Integer mcu_w = chroma_halved ? 16 : 8;
  const Integer mcu_h = std::string(c.cjpeg).find("2x2") != std::string::npos ? 16 : 8;
  TJpegCropRegion region;
  ASSERT_TRUE(WidenJpegCrop(c.width, c.height, mcu_w, mcu_h, rect, region));
  TransformFile(jpg, dir.file("crop.jpg"), jtCrop, false, jmCopyAll, rect);
  MustRun("jpegtran -crop " + std::to_string(region.Width) + "x" + std::to_string(region.Height) + "+" +
          std::to_string(region.Left) + "+" + std::to_string(region.Top) + " -outfile " +
          Quote(dir.file("crop_ref.jpg")) + " " + Quote(jpg));
  EXPECT_EQ(Samples(dir.file("crop.jpg"), dir.file("crop.pnm")), Samples(dir.file("crop_ref.jpg"), dir.file("crop_ref.pnm")));
  // Only the luminance: the same as jpegtran -grayscale.
  TransformFile(jpg, dir.file("gray.jpg"), jtRotate90, true);
  MustRun("jpegtran -grayscale -rotate 90 -trim -outfile " + Quote(dir.file("gray_ref.jpg")) + " " + Quote(jpg));
  EXPECT_EQ(Samples(dir.file("gray.jpg"), dir.file("gray.pnm")), Samples(dir.file("gray_ref.jpg"), dir.file("gray_ref.pnm")));
}

INSTANTIATE_TEST_SUITE_P(
    Jpeg, TransformMatchesJpegtran,
    ::testing::Values(SourceCase{"s420_whole", "-sample 2x2", 64, 48, false},
                      SourceCase{"s420_partial", "-sample 2x2", 75, 53, false},
                      SourceCase{"s422_whole", "-sample 2x1", 64, 48, false},
                      SourceCase{"s422_partial", "-sample 2x1", 75, 53, false},
                      SourceCase{"s444_whole", "-sample 1x1", 64, 48, false},
                      SourceCase{"s444_partial", "-sample 1x1", 75, 53, false},
                      SourceCase{"gray_whole", "-grayscale", 64, 48, true},
                      SourceCase{"gray_partial", "-grayscale", 75, 53, true},
                      SourceCase{"progressive_whole", "-progressive -sample 2x2", 64, 48, false},
                      SourceCase{"progressive_partial", "-progressive -sample 2x2", 75, 53, false},
                      // Many squares of blocks, as the turn walks them, with partial ones at two edges.
                      SourceCase{"s420_many_blocks", "-sample 2x2", 300, 203, false},
                      // Narrower and lower than one iMCU: nothing can be trimmed.
                      SourceCase{"s422_below_one_imcu", "-sample 2x1", 12, 6, false},
                      // One component sampled 2 x 2 is written 1 x 1.
                      SourceCase{"gray_sampled_2x2", "-grayscale -sample 2x2", 75, 53, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
  Integer code;
  TRect crop;
  int width, height;
};

TEST(JpegTransform, OutputSizesFollowTheTrimAndTheCropRegion) {
  bwtest::TempDir dir;
  const std::string src = dir.file("src.ppm"), jpg = dir.file("a.jpg");
  bwtest::WritePnm(src, jpegtest::TestPicture(1000, 750));
  MustRun("cjpeg -sample 2x2 -outfile " + Quote(jpg) + " " + Quote(src));
  const SizeCase cases[] = {
      {jtRotate90, {}, 736, 1000},  // the output width cut to 46 iMCUs of 16 pixels
      {jtTranspose, {}, 750, 1000},
      {jtFlipHorizontal, {}, 992, 750},
      {jtRotate180, {}, 992, 736},
      {jtCrop, {10, 10, 109, 59}, 112, 64},
  };
  for (const SizeCase& c : cases) {
    const std::string out = dir.file("out.jpg");
    TransformFile(jpg, out, c.code, false, jmCopyAll, c.crop);
    EXPECT_EQ(Exiftool("-ImageWidth -ImageHeight", out),
              std::to_string(c.width) + "\n" + std::to_string(c.height) + "\n")
        << "code " << c.code;
  }
  // The crop starts at the image's origin: the same samples as the top-left 112 x 64.
  MustRun("jpegtran -crop 112x64+0+0 -outfile " + Quote(dir.file("ref.jpg")) + " " + Quote(jpg));
  TransformFile(jpg, dir.file("crop.jpg"), jtCrop, false, jmCopyAll, {10, 10, 109, 59});
  EXPECT_EQ(Samples(dir.file("crop.jpg"), dir.file("a.pnm")), Samples(dir.file("ref.jpg"), dir.file("b.pnm")));
}

// ---- Markers and the EXIF refresh --------------------------------------------------------

class JpegTransformMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::WritePnm(dir_.file("src.ppm"), jpegtest::TestPicture(640, 480));
    MustRun("cjpeg -sample 2x2 -outfile " + Quote(source_) + " " + Quote(dir_.file("src.ppm")));
    MustRun("exiftool -q -overwrite_original -Comment=remark -Make=Maker -Orientation#=6 -XMP-dc:Title=title "
            "-IPTC:Keywords=word " + Quote(source_));
  }
  bwtest::TempDir dir_;
  const std::string source_ = dir_.file("marked.jpg");
};

TEST_F(JpegTransformMarkers, TheModeChoosesWhatTravels) {
  struct ModeCase {
    Integer mode;
    const char* expected;  // Comment, Make, Title, Keywords as exiftool lists the ones present
  };
  const ModeCase cases[] = {
      {jmCopyNone, ""},
      {jmCopyComments, "remark\n"},
      {jmCopyAll, "remark\nMaker\ntitle\nword\n"},
  };
  for (const ModeCase& c : cases) {
    const std::string out = dir_.file("out" + std::to_string(c.mode) + ".jpg");
    TransformFile(source_, out, jtRotate180, false, c.mode);
    EXPECT_EQ(Exiftool("-Comment -Make -XMP-dc:Title -IPTC:Keywords", out), c.expected) << "mode " << c.mode;
    // The output's own JFIF marker, never a second one from the source.
    bwtest::JpegParts parts;
    bwtest::SplitJpeg(bwtest::ReadFileBytes(out), parts);
    ASSERT_TRUE(parts.ok);
    int jfif = 0;
    for (int i = 0; i < parts.markers.Count(); ++i)
      if (parts.markers.GetMarkerType(i) == JPEG_APP0) ++jfif;
    EXPECT_EQ(jfif, 1) << "mode " << c.mode;
  }
}

TEST_F(JpegTransformMarkers, TheExifBlockFollowsATurnAndStaysAfterACrop) {
  const std::string turned = dir_.file("turned.jpg"), cropped = dir_.file("cropped.jpg");
  TransformFile(source_, turned, jtRotate270, false, jmCopyAll, {}, true);
  EXPECT_EQ(Exiftool("-n -Orientation -Make -ImageWidth -ImageHeight", turned), "1\nMaker\n480\n640\n");
  MustRun("exiftool -q -b -ThumbnailImage " + Quote(turned) + " > " + Quote(dir_.file("thumb.jpg")));
  EXPECT_EQ(Exiftool("-ImageWidth -ImageHeight", dir_.file("thumb.jpg")), "160\n213\n");

  TransformFile(source_, cropped, jtCrop, false, jmCopyAll, {0, 0, 319, 239}, true);
  EXPECT_EQ(Exiftool("-n -Orientation -ImageWidth", cropped), "6\n320\n");
  MustRun("exiftool -q -b -ThumbnailImage " + Quote(cropped) + " > " + Quote(dir_.file("thumb2.jpg")));
  EXPECT_EQ(Exiftool("-ImageWidth -ImageHeight", dir_.file("thumb2.jpg")), "160\n120\n");
}

// The refreshed thumbnail is the transformed picture: close to what ImageMagick makes of the
// output at 160 pixels wide, in luminance. A thumbnail of the picture before the turn, or turned the
// wrong way, differs by far more.
TEST(JpegTransformExif, TheThumbnailShowsTheTransformedPicture) {
  struct ThumbCase {
    const char* name;
    const char* convert;  // how the photo is written
    Integer code;
    double least_psnr;  // against the right picture, in dB
  };
  // The colour JPEG route's own CMYK conversion leaves the CMYK thumbnail only roughly like
  // ImageMagick's.
  const ThumbCase cases[] = {
      {"4:2:0 turned right", "-sampling-factor 2x2", jtRotate90, 28},
      {"4:2:2 turned left", "-sampling-factor 2x1", jtRotate270, 26},
      {"4:4:4 upside down", "-sampling-factor 1x1", jtRotate180, 28},
      {"gray mirrored", "-colorspace gray", jtTransverse, 28},
      {"gray luminance of a colour photo", "-sampling-factor 2x2", jtFlipVertical, 28},
      {"CMYK, decoded again", "-colorspace CMYK", jtRotate90, 15},
  };
  bwtest::TempDir dir;
  for (const ThumbCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string photo = dir.file("photo.jpg"), out = dir.file("out.jpg"), thumb = dir.file("thumb.jpg");
    MustRun(std::string("convert rose: -resize 400x300! ") + c.convert + " -quality 90 " + Quote(photo));
    MustRun("exiftool -q -overwrite_original -Make=Maker " + Quote(photo));
    const bool gray = std::string(c.name).find("luminance") != std::string::npos;
    TransformFile(photo, out, c.code, gray, jmCopyAll, {}, true);
    MustRun("exiftool -q -b -ThumbnailImage " + Quote(out) + " > " + Quote(thumb));
    // Luminance only: ImageMagick converts CMYK to colour its own way.
    MustRun("convert " + Quote(thumb) + " -colorspace gray " + Quote(dir.file("thumb.png")));
    const auto psnr = [&](const std::string& reference_options) {
      const bwtest::CommandResult r =
          bwtest::Run("convert " + Quote(out) + " " + reference_options +
                          " -filter triangle -resize 160x -colorspace gray " + Quote(dir.file("ref.png")) +
                          " && compare -metric PSNR " + Quote(dir.file("ref.png")) + " " +
                          Quote(dir.file("thumb.png")) + " null: 2>&1",
                      true);
      return std::stod(r.out);
    };
    const double right = psnr("");
    EXPECT_GT(right, c.least_psnr);
    // The same comparison against the picture mirrored shows what a wrong one scores.
    EXPECT_LT(psnr("-flop"), right - 5);
  }
}

// ---- Failures ---------------------------------------------------------------------------

TEST(JpegTransform, FailuresSetTheAbortFlag) {
  bwtest::TempDir dir;
  bwtest::WritePnm(dir.file("src.ppm"), jpegtest::TestPicture(64, 48));
  MustRun("cjpeg -outfile " + Quote(dir.file("a.jpg")) + " " + Quote(dir.file("src.ppm")));
  const std::vector<uint8_t> jpeg = bwtest::ReadFileBytes(dir.file("a.jpg"));
  bool aborted = false;
  TransformBytes(std::vector<uint8_t>(500, 0x41), jtRotate90, false, jmCopyAll, {}, false, aborted);
  EXPECT_TRUE(aborted) << "no start of image";
  TransformBytes(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100), jtRotate90, false, jmCopyAll, {}, false,
                 aborted);
  EXPECT_TRUE(aborted) << "headers cut short";
  TransformBytes(jpeg, jtCrop, false, jmCopyAll, {100, 100, 120, 120}, false, aborted);
  EXPECT_TRUE(aborted) << "a crop outside the image";
  // The library would fill the missing blocks with grey and carry on.
  TransformBytes(std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 300), jtRotate90, false, jmCopyAll, {}, false,
                 aborted);
  EXPECT_TRUE(aborted) << "scan data cut short";

  // An output that refuses bytes half-way, with and without the EXIF refresh.
  for (bool update_exif : {false, true}) {
    TMemoryStream in;
    in.Write(jpeg.data(), Int64(jpeg.size()));
    in.SetPosition(0);
    bwtest::TFullDiskStream out(Int64(jpeg.size() / 2));
    TAbortFlag flag{false};
    TProgressRec progress;
    progress.Aborting = &flag;
    TransformJpeg(in, out, progress, jtRotate90, false, jmCopyAll, {}, update_exif);
    EXPECT_TRUE(flag) << "exif " << update_exif;
  }
}

}  // namespace
