// The texts of the viewer's EXIF summary: every value table of the detailed view, the
// captions of the one-row view in two locales, and the values that are absent or zero.
#include "app/exifsummary.h"

#include <gtest/gtest.h>

#include "imageio/params/params.h"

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

}  // namespace
