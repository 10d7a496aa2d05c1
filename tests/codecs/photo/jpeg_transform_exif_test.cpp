// The EXIF refresh of a lossless turn, read back by exiftool, djpeg and ImageMagick: a block
// that fills its segment still states the new orientation, a photo without a block gets
// none, and a small photo's new thumbnail is as sharp as its picture allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/photo/jpeg/jpeg_transform.h"
#include "codecs/photo/jpeg/jpeg_transform_exif.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/camera_exif.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;
using jpegtest::MustRun;

class JpegTransformExifRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", "djpeg", "cjpeg", bwtest::kConvert, "/usr/bin/compare"}));
  }

  // Turns the file with the EXIF refresh; fails the test when the turn aborts.
  static void Turn(const std::string& in, const std::string& out, Integer code) {
    TMemoryStream input, output;
    const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(in);
    input.Write(bytes.data(), Int64(bytes.size()));
    input.SetPosition(0);
    TAbortFlag aborted{false};
    TProgressRec progress;
    progress.Aborting = &aborted;
    TransformJpeg(input, output, progress, code, false, jmCopyAll, {}, true);
    ASSERT_FALSE(aborted) << in;
    bwtest::WriteFileBytes(out, output.Release());
  }

  static std::string Exiftool(const std::string& args, const std::string& file) {
    const bwtest::CommandResult r = bwtest::Run("exiftool -s -s -s " + args + " " + Quote(file), true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
  }

  bwtest::TempDir dir_;
};

// The payload length of the file's APP1 "Exif" segment; -1 when it has none.
Integer ExifSegmentLength(const std::string& path) {
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(path), parts);
  EXPECT_TRUE(parts.ok) << path;
  for (Integer i = 0; i < parts.markers.Count(); ++i) {
    const Byte* data = parts.markers.GetMarkerData(i);
    if (parts.markers.GetMarkerType(i) == 0xE1 && parts.markers.GetMarkerLength(i) >= 6 &&
        std::string(reinterpret_cast<const char*>(data), 4) == "Exif")
      return parts.markers.GetMarkerLength(i);
  }
  return -1;
}

// ---- A block that fills its segment -----------------------------------------------------

TEST_F(JpegTransformExifRefresh, ABlockThatFillsItsSegmentLosesItsThumbnailAndStatesTheTurn) {
  struct Case {
    const char* name;
    bool camera_block;  // a camera's block, maker note and all, under the description
    int orientation;
  };
  const Case cases[] = {
      {"exiftool's block, turned upright", false, 6},
      {"exiftool's block, turned from upright", false, 1},
      {"a camera's block with its maker note", true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string photo = dir_.file("photo.jpg"), out = dir_.file("out.jpg"), text = dir_.file("text.txt");
    bwtest::WritePnm(dir_.file("src.ppm"), jpegtest::TestPicture(640, 480));
    MustRun("cjpeg -sample 2x2 -outfile " + Quote(photo) + " " + Quote(dir_.file("src.ppm")));
    size_t camera_bytes = 0;
    if (c.camera_block) {
      bwtest::CameraExif exif;
      exif.Orientation = c.orientation;
      exif.Resolution = true;
      const std::vector<uint8_t> block = bwtest::BuildCameraExif(exif);
      camera_bytes = block.size();
      bwtest::WriteFileBytes(photo, bwtest::JpegWithExif(bwtest::ReadFileBytes(photo), block));
    }
    // The description fills the segment but for a little more than a kilobyte: no room
    // for a thumbnail.
    const std::string description(64000 - camera_bytes, 'd');
    bwtest::WriteFileBytes(text, std::vector<uint8_t>(description.begin(), description.end()));
    // The camera's maker note is known by its maker.
    MustRun("exiftool -q -overwrite_original " + std::string(c.camera_block ? "" : "-Make=Maker ") +
            "-Orientation#=" + std::to_string(c.orientation) + " " + Quote("-ImageDescription<=" + text) + " " +
            Quote(photo));
    ASSERT_GT(ExifSegmentLength(photo), 64000);

    Turn(photo, out, jtRotate90);
    MustRun("djpeg -outfile /dev/null " + Quote(out));
    EXPECT_EQ(Exiftool("-n -Orientation -ImageWidth -ImageHeight", out), "1\n480\n640\n");
    const Integer segment = ExifSegmentLength(out);
    EXPECT_GT(segment, 64000);
    EXPECT_LE(segment, 65533);
    // Only the thumbnail went: the description and the maker note stay.
    EXPECT_EQ(bwtest::Run("exiftool -b -ImageDescription " + Quote(out)).out, description);
    EXPECT_EQ(Exiftool("-ThumbnailImage", out), "");
    if (c.camera_block) {
      EXPECT_FALSE(bwtest::ExifToolGroup(bwtest::ExifToolTags(out), "[Canon]").empty());
    }
    EXPECT_EQ(bwtest::NewWarnings(bwtest::ExifToolWarnings(photo), bwtest::ExifToolWarnings(out)),
              std::vector<std::string>{});
  }
}

// ---- A photo without a block ------------------------------------------------------------

TEST_F(JpegTransformExifRefresh, APhotoWithoutAnExifBlockGetsNoneAndKeepsItsResolution) {
  struct Case {
    int dpi;
    Integer code;
  };
  const Case cases[] = {{144, jtRotate90}, {180, jtRotate270}, {144, jtCrop}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, code " + std::to_string(c.code));
    const std::string photo = dir_.file("jfif.jpg"), out = dir_.file("out.jpg");
    MustRun(std::string(bwtest::kConvert) + " logo: -resize 320x240! -density " + std::to_string(c.dpi) +
            " -units PixelsPerInch -sampling-factor 2x2 " + Quote(photo));
    ASSERT_EQ(ExifSegmentLength(photo), -1);
    Turn(photo, out, c.code);
    EXPECT_EQ(ExifSegmentLength(out), -1);
    EXPECT_EQ(Exiftool("-EXIF:all", out), "");
    EXPECT_EQ(Exiftool("-n -XResolution -YResolution", out),
              std::to_string(c.dpi) + "\n" + std::to_string(c.dpi) + "\n");
  }
}

// ---- The thumbnail of a small photo -----------------------------------------------------

// The new thumbnail against ImageMagick's 160-pixel-wide picture of the turned photo (the
// picture itself where it is narrower): the
// mean error, 0 to 1, of the luminance. A thumbnail enlarged from an eighth of a photo
// whose eighth is smaller than the thumbnail is blurred and errs by about twice as much
// or more (0.013 to 0.054 on these).
TEST_F(JpegTransformExifRefresh, TheThumbnailOfASmallPhotoIsAsSharpAsItsPicture) {
  struct Case {
    int width, height;
    Integer code;
    const char* convert;
    double most_error;
  };
  const Case cases[] = {
      // Turned upright, an eighth is 57 x 75 for a thumbnail of 160 x 213: a half.
      {600, 450, jtRotate90, "-sampling-factor 2x2", 0.012},
      {480, 640, jtRotate270, "-sampling-factor 2x1", 0.012},  // an eighth is 80 x 60: a half
      {1000, 750, jtRotate180, "-sampling-factor 1x1", 0.011},  // a quarter
      {200, 150, jtTransverse, "-colorspace gray", 0.012},      // the whole picture
      // Decoded again, at a half; ImageMagick's own CMYK conversion adds to the error.
      {400, 300, jtRotate90, "-colorspace CMYK", 0.025},
      {2000, 1500, jtRotate90, "-sampling-factor 2x2", 0.012},  // an eighth is enough
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + c.convert);
    const std::string photo = dir_.file("small.jpg"), out = dir_.file("out.jpg"), thumb = dir_.file("thumb.jpg");
    MustRun(std::string(bwtest::kConvert) + " logo: -resize " + std::to_string(c.width) + "x" +
            std::to_string(c.height) + "! " + c.convert + " -quality 92 " + Quote(photo));
    MustRun("exiftool -q -overwrite_original -Make=Maker " + Quote(photo));
    Turn(photo, out, c.code);
    MustRun("exiftool -q -b -ThumbnailImage " + Quote(out) + " > " + Quote(thumb));
    const std::string compare =
        std::string(bwtest::kConvert) + " " + Quote(out) + " -filter triangle -resize '160x>' -colorspace gray " +
        Quote(dir_.file("ref.png")) + " && " + bwtest::kConvert + " " + Quote(thumb) + " -colorspace gray " +
        Quote(dir_.file("thumb.png")) + " && /usr/bin/compare -metric MAE " + Quote(dir_.file("ref.png")) + " " +
        Quote(dir_.file("thumb.png")) + " null: 2>&1";
    const bwtest::CommandResult r = bwtest::Run(compare, true);
    // "absolute (normalised)"
    const size_t open = r.out.find('(');
    ASSERT_NE(open, std::string::npos) << r.out;
    EXPECT_LT(std::stod(r.out.substr(open + 1)), c.most_error) << r.out;
  }
}

// A thumbnail is never larger than its picture: a picture narrower than 160 pixels is its
// thumbnail's size. (The turn drops the partial blocks at the edges it moves, so the
// pictures are a little smaller than their sources.)
TEST_F(JpegTransformExifRefresh, APhotoNarrowerThanTheThumbnailGetsOneOfItsOwnSize) {
  struct Case {
    int width, height;
    Integer code;
    const char* picture;    // the turned picture's width and height
    const char* thumbnail;  // its thumbnail's
  };
  const Case cases[] = {
      {100, 68, jtRotate90, "64 100", "64 100"},    {100, 68, jtRotate180, "96 64", "96 64"},
      {300, 120, jtRotate270, "120 296", "120 296"}, {120, 300, jtRotate90, "296 120", "160 65"},
      {8, 8, jtRotate90, "8 8", "8 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " code " + std::to_string(c.code));
    const std::string photo = dir_.file("small.jpg"), out = dir_.file("out.jpg"), thumb = dir_.file("thumb.jpg");
    MustRun(std::string(bwtest::kConvert) + " logo: -resize " + std::to_string(c.width) + "x" +
            std::to_string(c.height) + "! -quality 92 " + Quote(photo));
    MustRun("exiftool -q -overwrite_original -Make=Maker " + Quote(photo));
    Turn(photo, out, c.code);
    MustRun("exiftool -q -b -ThumbnailImage " + Quote(out) + " > " + Quote(thumb));
    EXPECT_EQ(bwtest::Run("/usr/bin/identify -format '%w %h' " + Quote(out)).out, c.picture);
    EXPECT_EQ(bwtest::Run("/usr/bin/identify -format '%w %h' " + Quote(thumb)).out, c.thumbnail);
  }
}

// The decode scale the thumbnail is made from: the smallest whose picture is at least the
// thumbnail's size both ways (the library rounds a scaled side up).
TEST(JpegExifThumbnailScale, IsTheSmallestThatHoldsTheThumbnail) {
  struct Case {
    Integer width, height;
    TIOJPEGScale scale;
  };
  const Case cases[] = {
      {4000, 3000, ioJPEG_EIGHTH},   {1280, 960, ioJPEG_EIGHTH},  {1273, 955, ioJPEG_EIGHTH},
      {1272, 954, ioJPEG_QUARTER},   {600, 450, ioJPEG_HALF},     {450, 600, ioJPEG_HALF},
      {320, 240, ioJPEG_HALF},       {318, 240, ioJPEG_FULLSIZE}, {100, 75, ioJPEG_FULLSIZE},
      // An eighth 160 pixels wide but 1,592 high, for a thumbnail of 160 x 1,600.
      {1273, 12730, ioJPEG_QUARTER}, {1280, 12800, ioJPEG_EIGHTH},
      // Narrower than the thumbnail: the thumbnail is the picture's own size.
      {68, 100, ioJPEG_FULLSIZE},    {1, 1, ioJPEG_EIGHTH},         {1, 9, ioJPEG_FULLSIZE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExifThumbnailScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}

}  // namespace
