/*
 * Supplies both ends of an EXIF round trip: known values to put into a parameters object, and a
 * reader for what exiftool finds in a file afterwards. The two functions share no state. The
 * reader starts exiftool on each call and turns its lines into a map keyed by group and tag.
 */
#include "tests/codecs/photo/exif_test_values.h"

#include <sstream>

#include "tests/support/test_support.h"

namespace exiftest {

std::map<std::pair<std::string, std::string>, std::string> ExifTool(const std::string& path) {
  std::map<std::pair<std::string, std::string>, std::string> tags;
  std::istringstream out(bwtest::Run("exiftool -a -G1 -s " + bwtest::Quote(path)).out);
  for (std::string line; std::getline(out, line);) {
    // "[IFD0]  Make   : Maker" splits at the first bracket and the first spaced colon into IFD0,
    // Make and Maker; later " : " texts stay in the value.
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    std::string tag = line.substr(close + 1, colon - close - 1);
    // A name of blanks alone gives npos here, which clears it; the next line then erases from 0 of
    // an empty string, which is allowed.
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    tags.emplace(std::make_pair(line.substr(1, close - 1), tag), line.substr(colon + 3));
  }
  return tags;
}

void FillExif(TIOParamsVals& p) {
  p.SetEXIF_HasEXIFData(true);
  p.SetTIFF_ImageDescription("Harbour at dusk");
  p.SetEXIF_ImageDescription("Harbour at dusk");
  p.SetEXIF_Make("Maker");
  p.SetEXIF_Model("Model 7");
  p.SetEXIF_Software("Brackwater");
  p.SetEXIF_Artist("A. Painter");
  p.SetEXIF_Copyright("(c) 2012");
  p.SetEXIF_DateTime("2012:03:03 14:05:09");
  p.SetEXIF_DateTimeOriginal("2012:03:03 14:05:09");
  p.SetEXIF_DateTimeDigitized("2012:03:04 10:00:00");
  p.SetEXIF_SubsecTime("42");
  p.SetTIFF_Orientation(6);
  p.SetEXIF_XResolution(240);
  p.SetEXIF_YResolution(240);
  p.SetEXIF_XPTitle("Titel ÄÖ");
  p.SetEXIF_XPRating(4);
  // Stored as 0.004, which a writer has to turn back into a fraction.
  p.SetEXIF_ExposureTime(1.0 / 250);
  p.SetEXIF_FNumber(5.6);
  p.SetEXIF_ExposureProgram(2);
  p.SetEXIF_ISOSpeedRatings(0, 400);
  p.SetEXIF_ExifVersion("0230");
  p.SetEXIF_FlashPixVersion("0100");
  p.SetEXIF_ShutterSpeedValue(-1.5);
  p.SetEXIF_BrightnessValue(-2.25);
  p.SetEXIF_ExposureBiasValue(-0.7);
  p.SetEXIF_MaxApertureValue(3);
  p.SetEXIF_MeteringMode(5);
  p.SetEXIF_Flash(16);
  p.SetEXIF_FocalLength(35);
  p.SetEXIF_ColorSpace(1);
  // Above 65535, so a 16-bit field would cut it to 4464.
  p.SetEXIF_ExifImageWidth(70000);
  p.SetEXIF_ExifImageHeight(480);
  p.SetEXIF_WhiteBalance(1);
  p.SetEXIF_FocalLengthIn35mmFilm(52);
  p.SetEXIF_SceneType(1);
  p.SetEXIF_ImageUniqueID("0123456789abcdef0123456789abcdef");
  // The length of 8 keeps the closing NUL, which the plain literal would lose; EXIF character
  // codes are eight bytes long.
  p.SetEXIF_UserCommentCode(std::string("UNICODE\0", 8));
  p.SetEXIF_UserComment("Grüße aus Kiel");
  p.SetEXIF_GPSVersionID("2.2.0.0");
  p.SetEXIF_GPSLatitudeRef("N");
  p.SetEXIF_GPSLatitudeDegrees(54);
  p.SetEXIF_GPSLatitudeMinutes(19);
  p.SetEXIF_GPSLatitudeSeconds(30.5);
  p.SetEXIF_GPSLongitudeRef("E");
  p.SetEXIF_GPSLongitudeDegrees(10);
  p.SetEXIF_GPSLongitudeMinutes(8);
  p.SetEXIF_GPSLongitudeSeconds(1.25);
  p.SetEXIF_GPSAltitudeRef("1");
  p.SetEXIF_GPSAltitude(12.5);
  p.SetEXIF_GPSTimeStampHour(13);
  p.SetEXIF_GPSTimeStampMinute(4);
  p.SetEXIF_GPSTimeStampSecond(5);
  p.SetEXIF_GPSMapDatum("WGS-84");
  p.SetEXIF_GPSDateStamp("2012:03:03");
  p.SetEXIF_GPSDestLatitudeRef("S");
  p.SetEXIF_GPSDestLongitudeRef("W");
}

}  // namespace exiftest
