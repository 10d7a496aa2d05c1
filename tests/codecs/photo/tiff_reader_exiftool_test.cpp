// Metadata that exiftool writes into TIFF files, in both byte orders, read back by the TIFF
// reader: GPS position, IPTC keywords, the XMP title, an ICC profile, the user comment and
// an EXIF exposure time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/codecs/photo/tiff_test_decode.h"
#include "tests/support/test_support.h"

namespace {

constexpr char kProfile[] = "/usr/share/color/icc/ghostscript/srgb.icc";

// The parameter is the byte order: true writes and expects big-endian, false little-endian.
class TiffExiftool : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // A failed ASSERT here keeps the test body from running, so a missing tool or profile is
    // reported as such and not as a decoding error.
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
    ASSERT_TRUE(std::filesystem::exists(kProfile)) << kProfile << " is missing (scripts/deps installs it)";
  }
  bwtest::TempDir dir_;
};

TEST_P(TiffExiftool, ReadsWhatExiftoolWrote) {
  const std::string file = dir_.file("tagged.tif");
  auto r = bwtest::Run(std::string(bwtest::kConvert) + " -size 12x9 xc:gray -define tiff:endian=" +
                           (GetParam() ? "msb " : "lsb ") + bwtest::Quote(file),
                       true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The single quotes keep the shell from taking "<=" as a redirection; exiftool reads it as "load
  // this tag from the file". Keywords is given twice to make two separate entries.
  r = bwtest::Run("exiftool -q -overwrite_original -GPSLatitude=48.8584 -GPSLatitudeRef=N -GPSLongitude=2.2945 "
                  "-GPSLongitudeRef=W -GPSAltitude=35.5 -IPTC:Keywords=alpha -IPTC:Keywords=beta "
                  "'-XMP-dc:Title=A title' '-ICC_Profile<=" +
                      std::string(kProfile) +
                      "' '-UserComment=h\xc3\xa9llo' -ExposureTime=1/250 -Make=Maker " + bwtest::Quote(file),
                  true);
  ASSERT_EQ(r.exit_code, 0) << r.out;

  const auto d = tifftest::DecodeBytes(bwtest::ReadFileBytes(file), false);
  ASSERT_FALSE(d->aborted);
  const TIOParamsVals& p = d->params;
  EXPECT_EQ(p.TIFF_ByteOrder(), GetParam() ? ioBigEndian : ioLittleEndian);
  EXPECT_EQ(p.EXIF_GPSLatitudeRef(), "N");
  EXPECT_EQ(p.EXIF_GPSLongitudeRef(), "W");
  // The position comes back as degrees, minutes and seconds: 48.8584 is 48 + 51/60 + 30.24/3600.
  // The tolerance allows for rounding in the sum and in the stored rationals.
  EXPECT_NEAR(p.EXIF_GPSLatitudeDegrees() + p.EXIF_GPSLatitudeMinutes() / 60 + p.EXIF_GPSLatitudeSeconds() / 3600,
              48.8584, 1e-6);
  // The longitude stays positive although it is west; only the reference "W" carries the
  // direction.
  EXPECT_NEAR(p.EXIF_GPSLongitudeDegrees() + p.EXIF_GPSLongitudeMinutes() / 60 + p.EXIF_GPSLongitudeSeconds() / 3600,
              2.2945, 1e-6);
  EXPECT_DOUBLE_EQ(p.EXIF_GPSAltitude(), 35.5);
  // The command line sets no version, so this one is exiftool's own addition to the GPS directory.
  EXPECT_FALSE(p.EXIF_GPSVersionID().empty());
  // Record 2, dataset 25 is Keywords; its repeated entries are joined with a comma and a space.
  EXPECT_EQ(p.ReadIPTCField(2, 25), "alpha, beta");
  EXPECT_NE(p.XMP_Info().find("A title"), std::string::npos);
  // Without a profile the length counts as 0, so the comparison fails instead of dereferencing
  // null.
  EXPECT_EQ(p.fInputICCProfile ? p.fInputICCProfile->RawLength() : 0,
            Integer(std::filesystem::file_size(kProfile)));
  EXPECT_TRUE(p.fInputICCProfile && p.fInputICCProfile->IsValid());
  // The explicit length keeps the closing zero, which is part of the eight-byte code.
  EXPECT_EQ(p.EXIF_UserCommentCode(), std::string("UNICODE\0", 8));
  EXPECT_EQ(p.EXIF_UserComment(), "h\xc3\xa9llo");
  EXPECT_TRUE(p.EXIF_HasEXIFData());
  EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime(), 0.004);
  EXPECT_EQ(p.EXIF_Make(), "Maker");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TiffExiftool, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
