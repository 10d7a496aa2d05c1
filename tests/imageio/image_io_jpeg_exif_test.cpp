// The EXIF block of JPEG files that exiftool tagged, read through the I/O object in both
// byte orders: camera fields, GPS position, the user comment, and the orientation that
// turns the picture upright when asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageio/io/image_io.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_files.h"

namespace {

// One tagged file per byte order, made once for the run.
class ImageIOJpegExif : public bwtest::ToolFileSuite<ImageIOJpegExif, testing::TestWithParam<const char*>> {
 public:
  // The picture has to be written first, because exiftool edits an existing file in place and the
  // && stops it when the conversion fails.
  static std::vector<bwtest::ToolCommand> Commands() {
    std::vector<bwtest::ToolCommand> commands;
    // The byte order string is also the file's stem and the test parameter, so an order added here
    // needs the same value in the instantiation at the end.
    for (const char* order : {"II", "MM"})
      commands.push_back({std::string(order) + ".jpg",
                          std::string(bwtest::kConvert) + " -size 40x30 gradient:red-blue %s && " +
                              "exiftool -q -overwrite_original -ExifByteOrder=" + order +
                              " -Orientation#=6 -Make=Maker -Artist=Someone -ExposureTime=1/250 -FNumber=2.8"
                              " -DateTimeOriginal='2024:05:06 07:08:09' -GPSLatitude=48.8584 -GPSLatitudeRef=N"
                              " -GPSLongitude=2.2945 -GPSLongitudeRef=W '-UserComment=h\xc3\xa9llo' %s"});
    return commands;
  }

 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a machine without the tools
    // reports that instead of a failed load.
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
    ASSERT_TRUE(Files().made()) << "the tools failed on " << Files().failure();
    path = Files().path(std::string(GetParam()) + ".jpg");
  }
  std::string path;
};

TEST_P(ImageIOJpegExif, ExifFieldsReachTheParameters) {
  TPxImageIO io;
  // With turning off, the picture keeps its stored 40x30 shape, which the last two checks rely on.
  io.Params().SetEnableAdjustOrientation(false);
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting());
  const TIOParamsVals& p = io.Params();
  EXPECT_TRUE(p.EXIF_HasEXIFData());
  EXPECT_EQ(p.EXIF_Orientation(), 6);
  EXPECT_EQ(p.EXIF_Make(), "Maker");
  EXPECT_EQ(p.EXIF_Artist(), "Someone");
  EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime(), 0.004);
  EXPECT_DOUBLE_EQ(p.EXIF_FNumber(), 2.8);
  EXPECT_EQ(p.EXIF_DateTimeOriginal(), "2024:05:06 07:08:09");
  EXPECT_EQ(p.EXIF_GPSLatitudeRef(), "N");
  EXPECT_EQ(p.EXIF_GPSLongitudeRef(), "W");
  // The position comes back in three parts: 48.8584 is 48 degrees, 51 minutes and 30.24 seconds.
  // The hemisphere is held apart in the Ref fields, so the parts stay positive.
  EXPECT_NEAR(p.EXIF_GPSLatitudeDegrees() + p.EXIF_GPSLatitudeMinutes() / 60 + p.EXIF_GPSLatitudeSeconds() / 3600,
              48.8584, 1e-6);
  EXPECT_EQ(p.EXIF_UserComment(), "h\xc3\xa9llo");
  EXPECT_EQ(io.PxBitmap()->Width(), 40);
  EXPECT_EQ(io.PxBitmap()->Height(), 30);
}

TEST_P(ImageIOJpegExif, OrientationTurnsThePictureUprightWhenAsked) {
  TPxImageIO io;
  io.Params().SetEnableAdjustOrientation(true);
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting());
  // Orientation 6 asks for a quarter turn, so the stored 40x30 comes out as 30x40.
  EXPECT_EQ(io.PxBitmap()->Width(), 30);
  EXPECT_EQ(io.PxBitmap()->Height(), 40);
}

// The generator spells the orders out, since a test name may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(ByteOrders, ImageIOJpegExif, ::testing::Values("II", "MM"),
                         [](const auto& info) { return std::string(info.param) == "II" ? "LittleEndian" : "BigEndian"; });

}  // namespace
