// The texts of the viewer's EXIF summary: every value table of the detailed view, the
// captions of the one-row view in two locales, and the values that are absent or zero.
#include "app/exifsummary.h"

#include <gtest/gtest.h>

#include <map>

#include "imageio/io/image_io.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "tests/support/test_support.h"

namespace {

TEST(ExifSummary, EveryValueText) {
  const struct {
    QString (*text)(int);
    std::vector<std::pair<int, const char*>> values;
  } tables[] = {
      {FlashText,
       {{0, "Did not fire"}, {1, "Fired"}, {5, "Fired, strobe light not detected"}, {6, "Fired, strobe light detected"},
        {8, "Not fired, manual mode"}, {16, "Not fired, compulsory mode"}, {24, "24"}, {-1, "-1"}}},
      {WhiteBalanceText, {{0, "Auto"}, {1, "Manual"}, {2, "Unknown"}, {-1, "Unknown"}}},
      {ExposureProgramText,
       {{0, "Unknown"}, {1, "Manual"}, {2, "Program"}, {3, "Aperture priority"}, {4, "Shutter priority"},
        {5, "Program creative"}, {6, "Program action"}, {7, "Portrait mode"}, {8, "Landscape mode"}, {9, "Unknown"}}},
      {SceneCaptureText,
       {{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}, {4, "Unknown"}, {-1, "Unknown"}}},
      {MeteringModeText,
       {{0, "Unknown"}, {1, "Average"}, {2, "Center weighted average"}, {3, "Spot"}, {4, "Multi-spot"},
        {5, "Multi-segment"}, {6, "Partial"}, {255, "Other"}, {7, "Unknown"}, {-1, "Unknown"}}},
      {ExposureModeText, {{0, "Auto"}, {1, "Manual"}, {2, "Auto-bracket"}, {3, "Unknown"}}},
  };
  for (const auto& table : tables)
    for (const auto& [value, text] : table.values) EXPECT_EQ(table.text(value), text) << value;
}

TEST(ExifSummary, CaptionsFollowTheLocale) {
  TIOParamsVals p;
  p.SetEXIF_ISOSpeedRatings(0, 400);
  p.SetEXIF_FocalLength(24.6);
  p.SetEXIF_ExposureBiasValue(-0.666);
  p.SetEXIF_FNumber(5.6);
  p.SetEXIF_ExposureTime(2.5);
  const auto en = ExifViewCaptions(p, QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(QStringList(en.begin(), en.end()), (QStringList{"ISO 400", "25 mm", "-0.67ev", "f/5.6", "2.5s"}));
  const auto de = ExifViewCaptions(p, QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(QStringList(de.begin(), de.end()), (QStringList{"ISO 400", "25 mm", "-0,67ev", "f/5,6", "2,5s"}));
}

// Short exposures show as a reciprocal rounded half to even; an absent bias and an exposure
// time of 0 (which has no reciprocal) show a dash.
TEST(ExifSummary, ReciprocalExposureAndAbsentValues) {
  TIOParamsVals p;
  const QLocale c = QLocale::c();
  const struct {
    double time;
    const char* text;
  } cases[] = {{1.0 / 125, "1/125"}, {0.4, "1/2"}, {1.0 / 2.5, "1/2"}, {1, "1s"}, {0, "-"}};
  for (const auto& k : cases) {
    p.SetEXIF_ExposureTime(k.time);
    EXPECT_EQ(ExifViewCaptions(p, c)[4], k.text) << k.time;
  }
  p.SetEXIF_ExposureBiasValue(-1000);
  EXPECT_EQ(ExifViewCaptions(p, c)[2], "-");
  p.SetEXIF_ExposureBiasValue(0);
  EXPECT_EQ(ExifViewCaptions(p, c)[2], "0.00ev");
}

TEST(ExifSummary, GpsRowsOnlyWithALatitude) {
  TIOParamsVals p;
  auto rows = ExifTableRows(p, "/x/y/photo.jpg", QLocale::c());
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[0], (TExifRow{"IName", "Image name", "photo.jpg"}));
  EXPECT_EQ(rows[3], TExifRow{});
  EXPECT_EQ(rows.back(), (TExifRow{"GPS", "GPS info", "None"}));
  p.SetEXIF_GPSLatitude(-33.8568);
  p.SetEXIF_GPSLongitude(151.2153);
  p.SetEXIF_GPSAltitudeRef("0");
  p.SetEXIF_GPSAltitude(58.04);
  p.SetEXIF_GPSImgDirection(12);
  p.SetEXIF_GPSImgDirectionRef("M");
  rows = ExifTableRows(p, "photo.jpg", QLocale::c());
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[14].Value, "");
  EXPECT_EQ(rows[15].Value, "-33.856800° S");
  EXPECT_EQ(rows[16].Value, "151.215300° E");
  EXPECT_EQ(rows[17].Value, "58.0 m");
  EXPECT_EQ(rows[18].Value, "12.000000° M");
}

// A photo whose EXIF block lacks the summary's fields shows them as not known, not as their
// reset values (ISO 0, -1 mm, f/-1, Flash -1, a pixel size of 0 X 0): a dash in the one-row
// view, nothing in the table, and the size of the picture itself. Fields stored as 0 still
// show what 0 means where it is a reading (the flash did not fire); a speed, focal length or
// f-number of 0 is none.
TEST(ExifSummary, FieldsAPhotoDoesNotCarryShowNoValue) {
  ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert, "exiftool"}));
  bwtest::TempDir folder;
  const std::string photo = folder.file("photo.jpg");
  const struct {
    const char* what;
    const char* tags;
    const char* captions;  // the one-row view's five, "|" between them
    std::map<QString, std::string> values;
  } cases[] = {
      {"only a maker and model", "-Make=Maker -Model=Cam7", "-|-|-|-|-",
       {{"Pixel Size", "96 X 64"}, {"CameraMake", "Maker"}, {"Flash", ""}, {"White balance", ""},
        {"Exposure", ""}, {"Shooting mode", ""}, {"Metering mode", ""}, {"Exposure mode", ""}}},
      {"fields stored as 0",
       "-Make=Maker -ISO=0 -FocalLength=0 -FNumber=0 -ExposureTime=0 -ExifIFD:Flash#=0 -WhiteBalance#=0 "
       "-ExposureProgram#=0 -SceneCaptureType#=0 -MeteringMode#=0 -ExposureMode#=0",
       "-|-|-|-|-",
       {{"Pixel Size", "96 X 64"}, {"Flash", "Did not fire"}, {"White balance", "Auto"}, {"Exposure", "Unknown"},
        {"Shooting mode", "Standard"}, {"Metering mode", "Unknown"}, {"Exposure mode", "Auto"}}},
      {"every field present",
       "-ISO=100 -FocalLength=50 -ExposureCompensation=-1 -FNumber=8 -ExposureTime=1/250 -ExifIFD:Flash#=16 "
       "-WhiteBalance#=1 -ExposureProgram#=2 -SceneCaptureType#=1 -MeteringMode#=3 -ExposureMode#=1 "
       "-ExifImageWidth=4000 -ExifImageHeight=3000 -GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=2.25 "
       "-GPSLongitudeRef=E -GPSAltitude=12.5 -GPSAltitudeRef#=1 -GPSImgDirection=90 -GPSImgDirectionRef=T",
       "ISO 100|50 mm|-1.00ev|f/8|1/250",
       {{"Pixel Size", "4000 X 3000"}, {"Flash", "Not fired, compulsory mode"}, {"White balance", "Manual"},
        {"Exposure", "Program"}, {"Shooting mode", "Landscape"}, {"Metering mode", "Spot"},
        {"Exposure mode", "Manual"}, {"Latitude", "48.500000° N"}, {"Altitude", "-12.5 m"},
        {"Direction", "90.000000° T"}}},
      {"a position alone", "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=2.25 -GPSLongitudeRef=E", "-|-|-|-|-",
       {{"Latitude", "48.500000° N"}, {"Longitude", "2.250000° E"}, {"Altitude", ""}, {"Direction", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string make = std::string(bwtest::kConvert) + " -size 96x64 gradient:red-blue " + bwtest::Quote(photo);
    const std::string tag = "exiftool -q -overwrite_original " + std::string(c.tags) + " " + bwtest::Quote(photo);
    ASSERT_EQ(bwtest::Run(make).exit_code, 0);
    ASSERT_EQ(bwtest::Run(tag).exit_code, 0);
    TPxBitmap picture;
    auto io = TPxImageIO::CreateFromBitmap(&picture);
    io->LoadFromFile(photo);
    ASSERT_FALSE(io->Aborting()) << io->LastFailureReason();
    ASSERT_TRUE(io->Params().EXIF_HasEXIFData());
    const auto captions = ExifViewCaptions(io->Params(), QLocale::c());
    EXPECT_EQ(QStringList(captions.begin(), captions.end()).join("|").toStdString(), c.captions);
    std::map<QString, std::string> shown;
    for (const TExifRow& row : ExifTableRows(io->Params(), photo, QLocale::c()))
      shown[row.Key] = row.Value.toStdString();
    for (const auto& [key, value] : c.values) EXPECT_EQ(shown[key], value) << key.toStdString();
  }
}

}  // namespace
