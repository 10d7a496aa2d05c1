/*
 * Checks the fields of a parameters object that change together. Setting a resolution also updates
 * EXIF and the owner's view, setting one image index or count updates its whole group, and some
 * flags pass their value on in one direction only. EXIF setters also keep the list of tags in step
 * with the values. The later tests cover values held in two forms, GPS positions and EXIF dates,
 * and the bounds of the indexed accessors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "imagebase/params/params.h"
#include "platform/core/datetime.h"
#include "tests/imagebase/params_test_owner.h"

namespace {

// Asks for exactly one entry, so a tag listed twice fails just like a missing one.
bool HasTag(const TIOParamsVals& p, Word tag) {
  return std::count(p.EXIF_Tags().begin(), p.EXIF_Tags().end(), tag) == 1;
}

TEST(ParamsLinking, ResolutionWritesEXIFResolutionAndView) {
  TFakeParamsOwner owner;
  TIOParamsVals p(&owner);
  // Drops what the constructor may have reported, so the comparisons below see only the two setter
  // calls.
  owner.ViewDpiX.clear();
  owner.ViewDpiY.clear();
  p.SetDpiX(96);
  p.SetDpiY(120);
  EXPECT_EQ(p.EXIF_XResolution(), 96);
  EXPECT_EQ(p.EXIF_YResolution(), 120);
  EXPECT_EQ(owner.ViewDpiX, std::vector<Integer>{96});
  EXPECT_EQ(owner.ViewDpiY, std::vector<Integer>{120});
  p.SetDpi(150);
  EXPECT_EQ(p.DpiX(), 150);
  EXPECT_EQ(p.DpiY(), 150);
  EXPECT_EQ(p.Dpi(), 150);
}

// DpiX and DpiY are whole numbers and cut the fraction off, 299.9 to 299, while the EXIF value
// keeps it. Setting the EXIF side therefore must not feed the shortened number back. Setting DpiX
// afterwards does replace the EXIF value.
TEST(ParamsLinking, FractionalEXIFResolutionSurvives) {
  TIOParamsVals p;
  p.SetEXIF_XResolution(72.5);
  EXPECT_EQ(p.DpiX(), 72);
  EXPECT_EQ(p.EXIF_XResolution(), 72.5);
  p.SetDpiX(96);
  EXPECT_EQ(p.EXIF_XResolution(), 96);
  p.SetEXIF_YResolution(299.9);
  EXPECT_EQ(p.DpiY(), 299);
  EXPECT_EQ(p.EXIF_YResolution(), 299.9);
}

// Holds one setter as a member pointer, so each linked setter runs as its own case. The count
// tests use it too, as their setters have the same signature.
struct IndexWriter {
  const char* name;
  void (TIOParamsVals::*set)(Integer);
};

class ParamsImageIndex : public ::testing::TestWithParam<IndexWriter> {};

TEST_P(ParamsImageIndex, AnyIndexWritesAllSix) {
  TIOParamsVals p;
  (p.*GetParam().set)(3);
  for (Integer v : {p.ImageIndex(), p.TIFF_ImageIndex(), p.GIF_ImageIndex(), p.DCX_ImageIndex(),
                    p.ICO_ImageIndex(), p.CUR_ImageIndex()})
    EXPECT_EQ(v, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ParamsImageIndex,
    ::testing::Values(IndexWriter{"ImageIndex", &TIOParamsVals::SetImageIndex},
                      IndexWriter{"TIFF", &TIOParamsVals::SetTIFF_ImageIndex},
                      IndexWriter{"GIF", &TIOParamsVals::SetGIF_ImageIndex},
                      IndexWriter{"DCX", &TIOParamsVals::SetDCX_ImageIndex},
                      IndexWriter{"ICO", &TIOParamsVals::SetICO_ImageIndex},
                      IndexWriter{"CUR", &TIOParamsVals::SetCUR_ImageIndex}),
    [](const auto& info) { return std::string(info.param.name); });

class ParamsImageCount : public ::testing::TestWithParam<IndexWriter> {};

TEST_P(ParamsImageCount, AnyCountWritesAllFive) {
  TIOParamsVals p;
  (p.*GetParam().set)(12);
  for (Integer v : {p.ImageCount(), p.TIFF_ImageCount(), p.GIF_ImageCount(), p.AVI_FrameCount(),
                    p.MEDIAFILE_FrameCount()})
    EXPECT_EQ(v, 12);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ParamsImageCount,
    ::testing::Values(IndexWriter{"ImageCount", &TIOParamsVals::SetImageCount},
                      IndexWriter{"TIFF", &TIOParamsVals::SetTIFF_ImageCount},
                      IndexWriter{"GIF", &TIOParamsVals::SetGIF_ImageCount},
                      IndexWriter{"AVI", &TIOParamsVals::SetAVI_FrameCount},
                      IndexWriter{"MEDIAFILE", &TIOParamsVals::SetMEDIAFILE_FrameCount}),
    [](const auto& info) { return std::string(info.param.name); });

// The general flag sets the TIFF and JPEG ones, but a change to the TIFF flag reaches neither the
// general flag nor the JPEG one.
TEST(ParamsLinking, OrientationFlagsFanOutOneWay) {
  TIOParamsVals p;
  p.SetEnableAdjustOrientation(true);
  EXPECT_TRUE(p.TIFF_EnableAdjustOrientation());
  EXPECT_TRUE(p.JPEG_EnableAdjustOrientation());
  p.SetTIFF_EnableAdjustOrientation(false);
  EXPECT_TRUE(p.EnableAdjustOrientation());
  EXPECT_TRUE(p.JPEG_EnableAdjustOrientation());
}

// The general flag sets both others, and the JPEG flag writes back to it. The RAW flag takes its
// value from the general one but does not follow the JPEG flag.
TEST(ParamsLinking, ThumbnailFlags) {
  TIOParamsVals p;
  p.SetGetThumbnail(true);
  EXPECT_TRUE(p.JPEG_GetExifThumbnail());
  EXPECT_TRUE(p.RAW_GetExifThumbnail());
  p.SetJPEG_GetExifThumbnail(false);
  EXPECT_FALSE(p.GetThumbnail());
  EXPECT_TRUE(p.RAW_GetExifThumbnail());
  p.SetRAW_GetExifThumbnail(false);
  p.SetJPEG_GetExifThumbnail(true);
  EXPECT_TRUE(p.GetThumbnail());
  EXPECT_FALSE(p.RAW_GetExifThumbnail());
}

TEST(ParamsLinking, TIFFAndEXIFOrientationAreOneValue) {
  TIOParamsVals p;
  p.SetTIFF_Orientation(6);
  EXPECT_EQ(p.EXIF_Orientation(), 6);
  p.SetEXIF_Orientation(8);
  EXPECT_EQ(p.TIFF_Orientation(), 8);
}

// Setting a real value lists its tag once, however often it is set, and setting the field's own
// absent value takes the tag out.
TEST(ParamsLinking, EXIFTagListFollowsTheValues) {
  TIOParamsVals p;
  p.SetEXIF_FNumber(2.8);
  EXPECT_TRUE(HasTag(p, 0x829D));
  p.SetEXIF_FNumber(4.0);
  EXPECT_TRUE(HasTag(p, 0x829D));
  p.SetEXIF_FNumber(-1);
  EXPECT_FALSE(HasTag(p, 0x829D));

  p.SetEXIF_BrightnessValue(-1);  // absent is -1000
  EXPECT_TRUE(HasTag(p, 0x9203));
  p.SetEXIF_CompressedBitsPerPixel(3);
  p.SetEXIF_CompressedBitsPerPixel(0);
  EXPECT_FALSE(HasTag(p, 0x9102));

  p.SetEXIF_Flash(1);
  p.SetEXIF_ExifImageWidth(640);
  // Compares the whole list, so the F-number and bits-per-pixel tags must be gone and the order
  // must match as well.
  EXPECT_EQ(p.EXIF_Tags(), (std::vector<Word>{0x9203, 0x9209, 0xA002}));
}

struct GpsCase {
  double value;
  const char* ref;
  // These are magnitudes; the sign is carried by the reference letter alone, which is how -0.25
  // differs from 0.25 although its degrees are 0.
  double degrees, minutes, seconds;
};

class ParamsGpsLatitude : public ::testing::TestWithParam<GpsCase> {};

// The fraction is carried down in steps of 60: 45.504305... leaves 0.504305... * 60 = 30.2583...,
// so 30 minutes, and 0.2583... * 60 = 15.5 seconds. Zero counts as north. Seconds and the joined
// value allow a small tolerance for rounding.
TEST_P(ParamsGpsLatitude, SignedDegreesSplitAndJoin) {
  const GpsCase& c = GetParam();
  TIOParamsVals p;
  p.SetEXIF_GPSLatitude(c.value);
  EXPECT_EQ(p.EXIF_GPSLatitudeRef(), c.ref);
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLatitudeDegrees(), c.degrees);
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLatitudeMinutes(), c.minutes);
  EXPECT_NEAR(p.EXIF_GPSLatitudeSeconds(), c.seconds, 1e-9);
  EXPECT_NEAR(p.EXIF_GPSLatitude(), c.value, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Values, ParamsGpsLatitude,
                         ::testing::Values(GpsCase{-33.5, "S", 33, 30, 0}, GpsCase{0, "N", 0, 0, 0},
                                           GpsCase{45.50430555555556, "N", 45, 30, 15.5},
                                           GpsCase{-0.25, "S", 0, 15, 0}));

TEST(ParamsGps, LongitudeUsesEastAndWest) {
  TIOParamsVals p;
  p.SetEXIF_GPSLongitude(-122.25);
  EXPECT_EQ(p.EXIF_GPSLongitudeRef(), "W");
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLongitude(), -122.25);
  p.SetEXIF_GPSLongitude(8.5);
  EXPECT_EQ(p.EXIF_GPSLongitudeRef(), "E");
  // Only an exact "W" (or "S") is negative.
  p.SetEXIF_GPSLongitudeRef("w");
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLongitude(), 8.5);
}

struct GpsTextCase {
  double degrees, minutes, seconds;
  // A std::string, because one case holds a zero byte that a C string would lose.
  std::string ref;
  const char* text;
};

class ParamsGpsText : public ::testing::TestWithParam<GpsTextCase> {};

// The reference is trimmed and put in capitals for display. With 7.5 minutes and no seconds, the
// half minute is shown as 30 seconds. All zeros with an empty reference give an empty text, while
// the same zeros with a reference are a real position and are written out.
TEST_P(ParamsGpsText, DisplayForm) {
  const GpsTextCase& c = GetParam();
  TIOParamsVals p;
  p.SetEXIF_GPSLatitudeDegrees(c.degrees);
  p.SetEXIF_GPSLatitudeMinutes(c.minutes);
  p.SetEXIF_GPSLatitudeSeconds(c.seconds);
  p.SetEXIF_GPSLatitudeRef(c.ref);
  EXPECT_EQ(p.EXIF_GPSLatitude_Str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ParamsGpsText,
    ::testing::Values(GpsTextCase{45, 30, 15.5, "n", "45\xC2\xB0 30' 15.5\" N"},
                      GpsTextCase{33, 30, 0, "S", "33\xC2\xB0 30' 0\" S"},
                      // Seconds 0 come from the minutes' fraction.
                      GpsTextCase{10, 7.5, 0, " E ", "10\xC2\xB0 7' 30\" E"},
                      GpsTextCase{0, 0, 0, "", ""},
                      GpsTextCase{0, 0, 0, std::string("N\0", 2), "0\xC2\xB0 0' 0\" N"},
                      GpsTextCase{12, 0, 1.25, "S", "12\xC2\xB0 0' 1.25\" S"}));

TEST(ParamsDates, DateTimePropertiesUseTheEXIFForm) {
  TIOParamsVals p;
  const TDateTime t = EncodeDateTime(2012, 3, 3, 14, 5, 9, 0);
  p.SetEXIF_DateTime2(t);
  EXPECT_EQ(p.EXIF_DateTime(), "2012:03:03 14:05:09");
  EXPECT_NEAR(p.EXIF_DateTime2(), t, 1e-9);
  p.SetEXIF_DateTimeOriginal2(t);
  EXPECT_EQ(p.EXIF_DateTimeOriginal(), "2012:03:03 14:05:09");
  // A date of 0 stands for no date and is written as an empty text.
  p.SetEXIF_DateTimeDigitized2(0);
  EXPECT_EQ(p.EXIF_DateTimeDigitized(), "");
  // Text that is not a full valid date and time reads as 0: a month of 13, blanks between the
  // colons, or a date without a time.
  for (const char* bad : {"", "2012:13:03 14:05:09", "    :  :     :  :  ", "2012:03:03", "garbage text here!!"}) {
    p.SetEXIF_DateTime(bad);
    EXPECT_EQ(p.EXIF_DateTime2(), 0) << bad;
  }
}

TEST(ParamsArrays, IndexedAccessorsStayInsideTheirArrays) {
  TIOParamsVals p;
  p.SetEXIF_PrimaryChromaticities(5, 0.64);
  EXPECT_EQ(p.GetEXIF_PrimaryChromaticities(5), 0.64);
  // Out of range: read gives the absent value, write is dropped.
  p.SetEXIF_WhitePoint(2, 9);
  p.SetEXIF_ISOSpeedRatings(-1, 9);
  EXPECT_EQ(p.GetEXIF_WhitePoint(2), -1);
  EXPECT_EQ(p.GetEXIF_ReferenceBlackWhite(6), -1);
  EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(-1), 0);
  // The dropped write at index 2 must not have landed in the last valid element.
  EXPECT_EQ(p.GetEXIF_WhitePoint(1), -1);
}

}  // namespace
