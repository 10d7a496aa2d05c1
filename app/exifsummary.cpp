#include "app/exifsummary.h"

#include <filesystem>

#include "imagebase/params/params.h"
#include "platform/core/types.h"

namespace {

// The shortest text that reads back as the number, with the locale's decimal separator.
QString FloatText(double v, const QLocale& locale) { return locale.toString(v, 'g', QLocale::FloatingPointShortest); }

QString Fixed(double v, int decimals, const QLocale& locale) {
  QLocale l = locale;
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l.toString(v, 'f', decimals);
}

// A field the photo does not carry reads as its reset value, which is no reading: a dash in
// the one-row view (as for an absent exposure bias), nothing in the table.
constexpr const char* kAbsentCaption = "-";

QString Caption(bool present, const QString& text) { return present ? text : QString(kAbsentCaption); }

// The EXIF tags behind these rows hold no negative values; the reset value is -1.
QString Listed(int value, QString (*text)(int)) { return value < 0 ? QString() : text(value); }

// The size the EXIF block states, else the picture's own.
QString PixelSize(const TIOParamsVals& p) {
  int width = p.EXIF_ExifImageWidth(), height = p.EXIF_ExifImageHeight();
  if (width <= 0 || height <= 0) width = p.Width(), height = p.Height();
  if (width <= 0 || height <= 0) return {};
  return QString::number(width) + " X " + QString::number(height);
}

}  // namespace

QString FlashText(int v) {
  switch (v) {
    case 0: return "Did not fire";
    case 1: return "Fired";
    case 5: return "Fired, strobe light not detected";
    case 6: return "Fired, strobe light detected";
    case 8: return "Not fired, manual mode";
    case 16: return "Not fired, compulsory mode";
    default: return QString::number(v);
  }
}

QString WhiteBalanceText(int v) { return v == 0 ? "Auto" : v == 1 ? "Manual" : "Unknown"; }

QString ExposureProgramText(int v) {
  static const char* const names[] = {"Manual",           "Program",        "Aperture priority", "Shutter priority",
                                      "Program creative", "Program action", "Portrait mode",     "Landscape mode"};
  return v >= 1 && v <= 8 ? names[v - 1] : "Unknown";
}

QString SceneCaptureText(int v) {
  static const char* const names[] = {"Standard", "Landscape", "Portrait", "Night scene"};
  return v >= 0 && v <= 3 ? names[v] : "Unknown";
}

QString MeteringModeText(int v) {
  static const char* const names[] = {"Unknown", "Average", "Center weighted average", "Spot",
                                      "Multi-spot", "Multi-segment", "Partial"};
  if (v == 255) return "Other";
  return v >= 0 && v <= 6 ? names[v] : "Unknown";
}

QString ExposureModeText(int v) {
  static const char* const names[] = {"Auto", "Manual", "Auto-bracket"};
  return v >= 0 && v <= 2 ? names[v] : "Unknown";
}

std::array<QString, 5> ExifViewCaptions(const TIOParamsVals& p, const QLocale& locale) {
  const double bias = p.EXIF_ExposureBiasValue();
  const double time = p.EXIF_ExposureTime();
  const int iso = p.GetEXIF_ISOSpeedRatings(0);
  const double focal = p.EXIF_FocalLength(), f_number = p.EXIF_FNumber();
  QString exposure;
  // An exposure time of 0 (or one absent, -1) has no reciprocal to show.
  if (time >= 1) exposure = FloatText(time, locale) + "s";
  else if (time > 0) exposure = "1/" + QString::number(Round(1 / time));
  else exposure = kAbsentCaption;
  // A speed, focal length or f-number of 0 is what cameras write when they do not know it
  // (a manual lens), no more a reading than the absent -1.
  return {Caption(iso > 0, "ISO " + QString::number(iso)), Caption(focal > 0, Fixed(focal, 0, locale) + " mm"),
          Caption(bias != TIOParamsVals::EXIF_ExposureBiasValue_Absent, Fixed(bias, 2, locale) + "ev"),
          Caption(f_number > 0, "f/" + FloatText(f_number, locale)), exposure};
}

std::vector<TExifRow> ExifTableRows(const TIOParamsVals& p, const std::string& FileName, const QLocale& locale) {
  const auto s = [](const std::string& text) { return QString::fromStdString(text); };
  std::vector<TExifRow> rows = {
      {"IName", "Image name", s(std::filesystem::path(FileName).filename().string())},
      {"Pixel Size", "Pixel Size", PixelSize(p)},
      {"Date", "Date", s(p.EXIF_DateTimeOriginal())},
      {},
      {"CameraMake", "Camera Make", s(p.EXIF_Make())},
      {"CameraModel", "Camera Model", s(p.EXIF_Model())},
      {},
      {"Flash", "Flash", Listed(p.EXIF_Flash(), FlashText)},
      {"White balance", "White balance", Listed(p.EXIF_WhiteBalance(), WhiteBalanceText)},
      {"Exposure", "Exposure program", Listed(p.EXIF_ExposureProgram(), ExposureProgramText)},
      {"Shooting mode", "Shooting mode", Listed(p.EXIF_SceneCaptureType(), SceneCaptureText)},
      {"Metering mode", "Metering Mode", Listed(p.EXIF_MeteringMode(), MeteringModeText)},
      {"Exposure mode", "Exposure mode", Listed(p.EXIF_ExposureMode(), ExposureModeText)},
      {},
  };
  const double latitude = p.EXIF_GPSLatitude();
  if (latitude == 0) {
    rows.push_back({"GPS", "GPS info", "None"});
    return rows;
  }
  rows.push_back({"GPS", "GPS info", ""});
  rows.push_back({"Latitude", "Latitude", Fixed(latitude, 6, locale) + "° " + s(p.EXIF_GPSLatitudeRef())});
  rows.push_back({"Longitude", "Longitude", Fixed(p.EXIF_GPSLongitude(), 6, locale) + "° " + s(p.EXIF_GPSLongitudeRef())});
  // A position alone carries neither an altitude nor a direction: those rows stay empty
  // rather than read as 0 m or 0°. Reference 1 puts the altitude below sea level.
  const bool altitude = !p.EXIF_GPSAltitudeRef().empty() || p.EXIF_GPSAltitude() != 0;
  const double metres = p.EXIF_GPSAltitudeRef() == "1" ? -p.EXIF_GPSAltitude() : p.EXIF_GPSAltitude();
  rows.push_back({"Altitude", "Altitude", altitude ? Fixed(metres, 1, locale) + " m" : QString()});
  const bool direction = !p.EXIF_GPSImgDirectionRef().empty() || p.EXIF_GPSImgDirection() != 0;
  rows.push_back({"Direction", "Direction",
                  direction ? Fixed(p.EXIF_GPSImgDirection(), 6, locale) + "° " + s(p.EXIF_GPSImgDirectionRef())
                            : QString()});
  return rows;
}
