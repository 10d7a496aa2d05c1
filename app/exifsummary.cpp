#include "app/exifsummary.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <cmath>
#include <filesystem>
#include <map>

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

// A focal length as the lens states it: 4.2 mm with its decimal, 50 mm without one.
QString FocalLengthText(double v, const QLocale& locale) {
  const double tenths = std::round(v * 10);
  return Fixed(tenths / 10, std::fmod(tenths, 10) == 0 ? 0 : 1, locale) + " mm";
}

// A position as its hemisphere and the distance from the equator or meridian: the sign the
// reference gives the value would say the hemisphere twice. Without a reference the value is
// as the file holds it.
QString CoordinateText(double value, const std::string& ref, const QLocale& locale) {
  if (ref.empty()) return Fixed(value, 6, locale) + "°";
  return Fixed(std::fabs(value), 6, locale) + "° " + QString::fromStdString(ref);
}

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

// The six values the viewer always named keep their names (7 takes the one that was given to
// 6, which the standard makes "did not fire, return light detected"); every other value the
// standard's bits can form is named as the common EXIF tools print it. Those names do not
// follow one pattern ("On, Fired" but "On, Return detected"), so they are listed.
QString FlashText(int v) {
  static const std::map<int, const char*> named = {
      {0x00, "Did not fire"},
      {0x01, "Fired"},
      {0x05, "Fired, strobe light not detected"},
      {0x07, "Fired, strobe light detected"},
      {0x08, "Not fired, manual mode"},
      {0x09, "On, Fired"},
      {0x0D, "On, Return not detected"},
      {0x0F, "On, Return detected"},
      {0x10, "Not fired, compulsory mode"},
      {0x14, "Off, Did not fire, Return not detected"},
      {0x18, "Auto, Did not fire"},
      {0x19, "Auto, Fired"},
      {0x1D, "Auto, Fired, Return not detected"},
      {0x1F, "Auto, Fired, Return detected"},
      {0x20, "No flash function"},
      {0x30, "Off, No flash function"},
      {0x41, "Fired, Red-eye reduction"},
      {0x45, "Fired, Red-eye reduction, Return not detected"},
      {0x47, "Fired, Red-eye reduction, Return detected"},
      {0x49, "On, Red-eye reduction"},
      {0x4D, "On, Red-eye reduction, Return not detected"},
      {0x4F, "On, Red-eye reduction, Return detected"},
      {0x50, "Off, Red-eye reduction"},
      {0x58, "Auto, Did not fire, Red-eye reduction"},
      {0x59, "Auto, Fired, Red-eye reduction"},
      {0x5D, "Auto, Fired, Red-eye reduction, Return not detected"},
      {0x5F, "Auto, Fired, Red-eye reduction, Return detected"},
  };
  if (const auto it = named.find(v); it != named.end()) return it->second;
  // Bits above the seven the standard defines say nothing anyone can read.
  if (v < 0 || v > 0x7F) return QString::number(v);
  // A combination the standard does not list (a camera's slip, or a damaged file) still
  // says what each of its bits says, in the same words.
  static const char* const modes[] = {nullptr, "On", "Off", "Auto"};
  static const char* const returns[] = {nullptr, nullptr, "Return not detected", "Return detected"};
  const bool fired = v & 0x01, no_function = v & 0x20, red_eye = v & 0x40;
  QStringList parts;
  if (const char* mode = modes[(v >> 3) & 3]) parts << mode;
  if (fired) parts << "Fired";
  else if (!no_function) parts << "Did not fire";
  if (no_function) parts << "No flash function";
  if (red_eye) parts << "Red-eye reduction";
  if (const char* light = returns[(v >> 1) & 3]) parts << light;
  return parts.join(", ");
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
  return {Caption(iso > 0, "ISO " + QString::number(iso)), Caption(focal > 0, FocalLengthText(focal, locale)),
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
  // Each value shows only where the photo states it: a reference alone states none, and 0
  // is a reading where the photo states it (the equator, sea level, north).
  const bool latitude = p.EXIF_GPSTagStated(2), longitude = p.EXIF_GPSTagStated(4);
  const bool altitude = p.EXIF_GPSAltitudeStated(), direction = p.EXIF_GPSImgDirectionStated();
  if (!latitude && !longitude && !altitude && !direction) {
    rows.push_back({"GPS", "GPS info", "None"});
    return rows;
  }
  rows.push_back({"GPS", "GPS info", ""});
  rows.push_back({"Latitude", "Latitude",
                  latitude ? CoordinateText(p.EXIF_GPSLatitude(), p.EXIF_GPSLatitudeRef(), locale) : QString()});
  rows.push_back({"Longitude", "Longitude",
                  longitude ? CoordinateText(p.EXIF_GPSLongitude(), p.EXIF_GPSLongitudeRef(), locale) : QString()});
  // Reference 1 puts the altitude below sea level.
  const double metres = p.EXIF_GPSAltitudeRef() == "1" ? -p.EXIF_GPSAltitude() : p.EXIF_GPSAltitude();
  rows.push_back({"Altitude", "Altitude", altitude ? Fixed(metres, 1, locale) + " m" : QString()});
  rows.push_back({"Direction", "Direction",
                  direction ? Fixed(p.EXIF_GPSImgDirection(), 6, locale) + "° " + s(p.EXIF_GPSImgDirectionRef())
                            : QString()});
  return rows;
}

QString ElideAtWordEnd(const QString& Text, const QFontMetrics& Metrics, int Width) {
  if (Metrics.horizontalAdvance(Text) <= Width) return Text;
  const QString ellipsis(QChar(0x2026));
  // The longest run of whole words that fits with the ellipsis; the separators a cut leaves
  // at its end (", ") go with it.
  for (qsizetype end = Text.lastIndexOf(' '); end > 0; end = Text.lastIndexOf(' ', end - 1)) {
    qsizetype cut = end;
    while (cut > 0 && (Text[cut - 1] == ' ' || Text[cut - 1] == ',' || Text[cut - 1] == ';')) --cut;
    if (cut == 0) break;
    const QString shown = Text.left(cut) + ellipsis;
    if (Metrics.horizontalAdvance(shown) <= Width) return shown;
  }
  return ellipsis;
}

void TWordElideDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const {
  QStyledItemDelegate::initStyleOption(Option, Index);
  // Asked for a size, the option has no rectangle yet: the text is measured whole.
  if (!Option->features.testFlag(QStyleOptionViewItem::HasDisplay) || Option->rect.isEmpty()) return;
  // The room the style gives the text: its rectangle less the margin it keeps on each side.
  const QWidget* widget = Option->widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const int width = style->subElementRect(QStyle::SE_ItemViewItemText, Option, widget).width() - 2 * margin;
  Option->text = ElideAtWordEnd(Option->text, Option->fontMetrics, width);
}

QString TWordElideDelegate::ShownText(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  QStyleOptionViewItem option = Option;
  initStyleOption(&option, Index);
  return option.text;
}
