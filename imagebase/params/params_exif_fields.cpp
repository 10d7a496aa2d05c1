/*
 * Does the work behind the EXIF fields that is more than plain storage: checked array access,
 * signed degrees, display texts, dates and the full reset. The stored fields are the only state:
 * positions, texts and dates are worked out from them at each call, and the setters write back
 * into the same fields. Two records must move with the values: fEXIF_Tags, kept by KeepEXIFTag,
 * and fEXIF_GPSTagsStated, which the position setters mark and EXIF_GPSTagStated reads.
 * ResetEXIFFields goes round the setters and therefore clears both records itself.
 */
#include "imagebase/params/params_exif_fields.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <initializer_list>

#include "imagebase/params/exif_dates.h"
#include "platform/core/text.h"

namespace {

// The EXIF arrays' absent value.
constexpr Double kArrayAbsent = -1;

// T is deduced from the array and from absent, so both must have exactly the same type; that is
// why kArrayAbsent is declared a Double.
template <class T, size_t N>
T ElementOr(const std::array<T, N>& a, Integer index, T absent) {
  return (index >= 0 && size_t(index) < N) ? a[size_t(index)] : absent;
}

template <class T, size_t N>
void StoreElement(std::array<T, N>& a, Integer index, T v) {
  if (index >= 0 && size_t(index) < N) a[size_t(index)] = v;
}

// 45 degrees, 30 minutes, 0 seconds with "S" give -45.5. A reference other than negativeRef, an
// empty one included, leaves the value positive.
Double ToSignedDegrees(Double degrees, Double minutes, Double seconds, const std::string& ref,
                       const char* negativeRef) {
  const Double v = degrees + minutes / 60 + seconds / 3600;
  return ref == negativeRef ? -v : v;
}

// The sign goes into ref alone, and the three numbers come from the absolute value: -12.2575 gives
// "S", 12, 15 and about 27. Zero takes the positive reference. Seconds keep their fraction, so
// ToSignedDegrees gets the value back up to floating-point rounding.
void FromSignedDegrees(Double value, const char* positiveRef, const char* negativeRef,
                       std::string& ref, Double& degrees, Double& minutes, Double& seconds) {
  ref = value >= 0 ? positiveRef : negativeRef;
  const Double a = std::fabs(value);
  degrees = std::trunc(a);
  const Double m = (a - degrees) * 60;
  minutes = std::trunc(m);
  seconds = (m - minutes) * 60;
}

// Blanks trimmed, one trailing NUL removed, trimmed again.
std::string TidyReference(const std::string& ref) {
  std::string r = Trim(ref);
  if (!r.empty() && r.back() == '\0') r.pop_back();
  // The second trim takes blanks that stood before the NUL, as in "N \0".
  return Trim(r);
}

// The user's decimal separator for display texts.
char UserDecimalSeparator() {
  // The C locale of the process decides, and it has "." until setlocale changes it.
  const struct lconv* lc = localeconv();
  return (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
}

std::string DegreesText(Double degrees, Double minutes, Double seconds, const std::string& ref) {
  const std::string tidy = TidyReference(ref);
  // Zero degrees with a reference are still shown, so a point on the equator reads 0° 0' 0" N.
  if (degrees == 0 && tidy.empty()) return {};
  const Int64 d = Trunc(degrees);
  const Int64 m = Trunc(minutes);
  Double s = seconds;
  // Seconds of 0 may mean that the minutes carry the fraction: 30.25 minutes show as 30' 15".
  if (s == 0) s = (minutes - std::trunc(minutes)) * 60;
  std::string sec = FloatToStrF(s, 2);
  std::replace(sec.begin(), sec.end(), '.', UserDecimalSeparator());
  // Only a "." separator loses its trailing zeros, as the display always did.
  if (sec.find('.') != std::string::npos) {
    while (sec.back() == '0') sec.pop_back();
    // The loop above stops at the point at the latest, so sec cannot run empty: "15.00" becomes
    // "15." there and "15" here.
    if (sec.back() == '.') sec.pop_back();
  }
  // C2 B0 is the degree sign in UTF-8. The blank after it also ends the hex escape, which would
  // swallow a hex digit placed there.
  return IntToStr(d) + "\xC2\xB0 " + IntToStr(m) + "' " + sec + "\" " + UpperCase(tidy);
}

}  // namespace

Double TIOEXIFParams::GetEXIF_WhitePoint(Integer i) const { return ElementOr(fEXIF_WhitePoint, i, kArrayAbsent); }
void TIOEXIFParams::SetEXIF_WhitePoint(Integer i, Double v) { StoreElement(fEXIF_WhitePoint, i, v); }
Double TIOEXIFParams::GetEXIF_PrimaryChromaticities(Integer i) const {
  return ElementOr(fEXIF_PrimaryChromaticities, i, kArrayAbsent);
}
void TIOEXIFParams::SetEXIF_PrimaryChromaticities(Integer i, Double v) {
  StoreElement(fEXIF_PrimaryChromaticities, i, v);
}
Double TIOEXIFParams::GetEXIF_YCbCrCoefficients(Integer i) const {
  return ElementOr(fEXIF_YCbCrCoefficients, i, kArrayAbsent);
}
void TIOEXIFParams::SetEXIF_YCbCrCoefficients(Integer i, Double v) { StoreElement(fEXIF_YCbCrCoefficients, i, v); }
Double TIOEXIFParams::GetEXIF_ReferenceBlackWhite(Integer i) const {
  return ElementOr(fEXIF_ReferenceBlackWhite, i, kArrayAbsent);
}
void TIOEXIFParams::SetEXIF_ReferenceBlackWhite(Integer i, Double v) { StoreElement(fEXIF_ReferenceBlackWhite, i, v); }
// Unlike the Double arrays, absent is 0 here, matching the fill in ResetEXIFFields.
Integer TIOEXIFParams::GetEXIF_ISOSpeedRatings(Integer i) const { return ElementOr(fEXIF_ISOSpeedRatings, i, 0); }
void TIOEXIFParams::SetEXIF_ISOSpeedRatings(Integer i, Integer v) { StoreElement(fEXIF_ISOSpeedRatings, i, v); }

// Looking the tag up first keeps each number in the list once, however often its property is
// written. Erasing keeps the order of the others; a tag that is removed and later set again goes
// to the end.
void TIOEXIFParams::KeepEXIFTag(Word tag, bool absent) {
  auto it = std::find(fEXIF_Tags.begin(), fEXIF_Tags.end(), tag);
  if (absent) {
    if (it != fEXIF_Tags.end()) fEXIF_Tags.erase(it);
  } else if (it == fEXIF_Tags.end()) {
    fEXIF_Tags.push_back(tag);
  }
}

Double TIOEXIFParams::EXIF_GPSLatitude() const {
  return ToSignedDegrees(fEXIF_GPSLatitudeDegrees, fEXIF_GPSLatitudeMinutes, fEXIF_GPSLatitudeSeconds,
                         fEXIF_GPSLatitudeRef, "S");
}

// Bit 2 is the number of the latitude tag. Without it a value of 0 would leave three zero fields,
// which EXIF_GPSTagStated reads as absent.
void TIOEXIFParams::SetEXIF_GPSLatitude(Double value) {
  FromSignedDegrees(value, "N", "S", fEXIF_GPSLatitudeRef, fEXIF_GPSLatitudeDegrees,
                    fEXIF_GPSLatitudeMinutes, fEXIF_GPSLatitudeSeconds);
  // The equator is a position too.
  fEXIF_GPSTagsStated |= 1u << 2;
}

Double TIOEXIFParams::EXIF_GPSLongitude() const {
  return ToSignedDegrees(fEXIF_GPSLongitudeDegrees, fEXIF_GPSLongitudeMinutes,
                         fEXIF_GPSLongitudeSeconds, fEXIF_GPSLongitudeRef, "W");
}

void TIOEXIFParams::SetEXIF_GPSLongitude(Double value) {
  FromSignedDegrees(value, "E", "W", fEXIF_GPSLongitudeRef, fEXIF_GPSLongitudeDegrees,
                    fEXIF_GPSLongitudeMinutes, fEXIF_GPSLongitudeSeconds);
  fEXIF_GPSTagsStated |= 1u << 4;
}

bool TIOEXIFParams::EXIF_GPSTagStated(Word Tag) const {
  // Tag is tested first because shifting a 32-bit value by 32 or more is undefined. The shift
  // binds tighter than &, so tag 4 tests the bit of value 16.
  const bool marked = Tag < 32 && (fEXIF_GPSTagsStated >> Tag & 1) != 0;
  // One non-zero part is enough: a time of 0:05:00 counts as stated without its bit, while
  // midnight needs the bit.
  const auto number = [marked](std::initializer_list<Double> values) {
    return marked || std::any_of(values.begin(), values.end(), [](Double v) { return v != 0; });
  };
  switch (Tag) {
    case 0: return !fEXIF_GPSVersionID.empty();
    case 1: return !fEXIF_GPSLatitudeRef.empty();
    case 2: return number({fEXIF_GPSLatitudeDegrees, fEXIF_GPSLatitudeMinutes, fEXIF_GPSLatitudeSeconds});
    case 3: return !fEXIF_GPSLongitudeRef.empty();
    case 4: return number({fEXIF_GPSLongitudeDegrees, fEXIF_GPSLongitudeMinutes, fEXIF_GPSLongitudeSeconds});
    case 5: return !fEXIF_GPSAltitudeRef.empty();
    case 6: return number({fEXIF_GPSAltitude});
    case 7: return number({fEXIF_GPSTimeStampHour, fEXIF_GPSTimeStampMinute, fEXIF_GPSTimeStampSecond});
    case 8: return !fEXIF_GPSSatellites.empty();
    case 9: return !fEXIF_GPSStatus.empty();
    case 10: return !fEXIF_GPSMeasureMode.empty();
    case 11: return number({fEXIF_GPSDOP});
    case 12: return !fEXIF_GPSSpeedRef.empty();
    case 13: return number({fEXIF_GPSSpeed});
    case 14: return !fEXIF_GPSTrackRef.empty();
    case 15: return number({fEXIF_GPSTrack});
    case 16: return !fEXIF_GPSImgDirectionRef.empty();
    case 17: return number({fEXIF_GPSImgDirection});
    case 18: return !fEXIF_GPSMapDatum.empty();
    case 19: return !fEXIF_GPSDestLatitudeRef.empty();
    case 20:
      return number({fEXIF_GPSDestLatitudeDegrees, fEXIF_GPSDestLatitudeMinutes, fEXIF_GPSDestLatitudeSeconds});
    case 21: return !fEXIF_GPSDestLongitudeRef.empty();
    case 22:
      return number({fEXIF_GPSDestLongitudeDegrees, fEXIF_GPSDestLongitudeMinutes, fEXIF_GPSDestLongitudeSeconds});
    case 23: return !fEXIF_GPSDestBearingRef.empty();
    case 24: return number({fEXIF_GPSDestBearing});
    case 25: return !fEXIF_GPSDestDistanceRef.empty();
    case 26: return number({fEXIF_GPSDestDistance});
    case 29: return !fEXIF_GPSDateStamp.empty();
    // Reached by tags without a field, such as 27 and 28; numbers from 32 up give false.
    default: return marked;
  }
}

std::string TIOEXIFParams::EXIF_GPSLatitude_Str() const {
  return DegreesText(fEXIF_GPSLatitudeDegrees, fEXIF_GPSLatitudeMinutes, fEXIF_GPSLatitudeSeconds,
                     fEXIF_GPSLatitudeRef);
}

std::string TIOEXIFParams::EXIF_GPSLongitude_Str() const {
  return DegreesText(fEXIF_GPSLongitudeDegrees, fEXIF_GPSLongitudeMinutes, fEXIF_GPSLongitudeSeconds,
                     fEXIF_GPSLongitudeRef);
}

// The text stays the stored form and is parsed at each call; the setter replaces it whole and
// leaves the subsecond texts alone.
TDateTime TIOEXIFParams::EXIF_DateTime2() const { return ExifTextToDateTime(fEXIF_DateTime); }
void TIOEXIFParams::SetEXIF_DateTime2(TDateTime v) { fEXIF_DateTime = DateTimeToExifText(v); }
TDateTime TIOEXIFParams::EXIF_DateTimeOriginal2() const { return ExifTextToDateTime(fEXIF_DateTimeOriginal); }
void TIOEXIFParams::SetEXIF_DateTimeOriginal2(TDateTime v) { fEXIF_DateTimeOriginal = DateTimeToExifText(v); }
TDateTime TIOEXIFParams::EXIF_DateTimeDigitized2() const { return ExifTextToDateTime(fEXIF_DateTimeDigitized); }
void TIOEXIFParams::SetEXIF_DateTimeDigitized2(TDateTime v) { fEXIF_DateTimeDigitized = DateTimeToExifText(v); }

void TIOEXIFParams::MatchEXIFPixelSize(Integer Width, Integer Height) {
  // Each side is decided by itself, so a block stating only a width gains no height. The setter
  // keeps fEXIF_Tags in step; a Width of 0 equals the absent value and would take the tag out.
  if (EXIF_ExifImageWidth() != EXIF_ExifImageWidth_Absent) SetEXIF_ExifImageWidth(Width);
  if (EXIF_ExifImageHeight() != EXIF_ExifImageHeight_Absent) SetEXIF_ExifImageHeight(Height);
}

// The length is given because a string built from the bare literal would end at the first NUL,
// leaving 5 characters instead of 8.
const std::string kUserCommentAscii("ASCII\0\0\0", 8);
const std::string kUserCommentUnicode("UNICODE\0", 8);
const std::string kUserCommentJis("JIS\0\0\0\0\0", 8);
const std::string kUserCommentUndefined(8, '\0');

// Length counts in these comparisons: "ASCII" without its three NULs is not a known code, nor is
// an empty string.
bool IsKnownUserCommentCode(const std::string& Code) {
  return Code == kUserCommentAscii || Code == kUserCommentUnicode || Code == kUserCommentJis ||
         Code == kUserCommentUndefined;
}

Integer ExifThumbnailWidth(Integer PictureWidth) {
  constexpr Integer kThumbnailWidth = 160;
  // 4000 gives 160, 100 stays 100, and 0 or less gives 1, so the width is never zero.
  return std::clamp(PictureWidth, 1, kThumbnailWidth);
}

// Fields are assigned directly, so neither KeepEXIFTag nor the writers of linked fields run. A
// field added to the class needs its line here too, or it keeps the previous picture's value.
void TIOEXIFParams::ResetEXIFFields() {
  fEXIF_Tags.clear();
  fEXIF_HasEXIFData = false;
  // Destroys the thumbnail, so pointers obtained from EXIF_Bitmap() are invalid from here on.
  fEXIF_Bitmap.reset();
  fEXIF_SourceBlock.clear();
  fEXIF_Orientation = 0;
  fEXIF_ImageDescription.clear();
  fEXIF_Make.clear();
  fEXIF_Model.clear();
  fEXIF_XResolution = 0;
  fEXIF_YResolution = 0;
  fEXIF_ResolutionUnit = 0;
  fEXIF_Software.clear();
  fEXIF_Artist.clear();
  fEXIF_DateTime.clear();
  // The class starts its arrays as zeros; this fill is what makes the Double ones read as absent.
  fEXIF_WhitePoint.fill(kArrayAbsent);
  fEXIF_PrimaryChromaticities.fill(kArrayAbsent);
  fEXIF_YCbCrCoefficients.fill(kArrayAbsent);
  fEXIF_YCbCrPositioning = -1;
  fEXIF_ReferenceBlackWhite.fill(kArrayAbsent);
  fEXIF_Copyright.clear();
  fEXIF_ExposureTime = EXIF_ExposureTime_Absent;
  fEXIF_FNumber = EXIF_FNumber_Absent;
  fEXIF_ExposureProgram = EXIF_ExposureProgram_Absent;
  fEXIF_ISOSpeedRatings.fill(0);
  fEXIF_ExifVersion.clear();
  fEXIF_DateTimeOriginal.clear();
  fEXIF_DateTimeDigitized.clear();
  fEXIF_CompressedBitsPerPixel = EXIF_CompressedBitsPerPixel_Absent;
  fEXIF_ShutterSpeedValue = EXIF_ShutterSpeedValue_Absent;
  fEXIF_ApertureValue = EXIF_ApertureValue_Absent;
  // Brightness and exposure bias can properly be negative, so -1 would be a reading; -1000 stands
  // for absent instead.
  fEXIF_BrightnessValue = EXIF_BrightnessValue_Absent;
  fEXIF_ExposureBiasValue = EXIF_ExposureBiasValue_Absent;
  fEXIF_MaxApertureValue = EXIF_MaxApertureValue_Absent;
  fEXIF_SubjectDistance = EXIF_SubjectDistance_Absent;
  fEXIF_MeteringMode = EXIF_MeteringMode_Absent;
  fEXIF_LightSource = EXIF_LightSource_Absent;
  fEXIF_Flash = EXIF_Flash_Absent;
  fEXIF_FocalLength = EXIF_FocalLength_Absent;
  fEXIF_SubsecTime.clear();
  fEXIF_SubsecTimeOriginal.clear();
  fEXIF_SubsecTimeDigitized.clear();
  fEXIF_FlashPixVersion.clear();
  fEXIF_ColorSpace = EXIF_ColorSpace_Absent;
  fEXIF_ExifImageWidth = EXIF_ExifImageWidth_Absent;
  fEXIF_ExifImageHeight = EXIF_ExifImageHeight_Absent;
  fEXIF_RelatedSoundFile.clear();
  fEXIF_FocalPlaneXResolution = EXIF_FocalPlaneXResolution_Absent;
  fEXIF_FocalPlaneYResolution = EXIF_FocalPlaneYResolution_Absent;
  fEXIF_FocalPlaneResolutionUnit = EXIF_FocalPlaneResolutionUnit_Absent;
  fEXIF_ExposureIndex = EXIF_ExposureIndex_Absent;
  fEXIF_SensingMethod = EXIF_SensingMethod_Absent;
  fEXIF_FileSource = EXIF_FileSource_Absent;
  fEXIF_SceneType = EXIF_SceneType_Absent;
  fEXIF_UserComment.clear();
  fEXIF_UserCommentCode.clear();
  fEXIF_MakerNote.Clear();
  fEXIF_XPRating = -1;
  fEXIF_XPTitle.clear();
  fEXIF_XPComment.clear();
  fEXIF_XPAuthor.clear();
  fEXIF_XPKeywords.clear();
  fEXIF_XPSubject.clear();
  fEXIF_ExposureMode = -1;
  fEXIF_WhiteBalance = -1;
  fEXIF_DigitalZoomRatio = -1;
  fEXIF_FocalLengthIn35mmFilm = -1;
  fEXIF_SceneCaptureType = -1;
  fEXIF_GainControl = -1;
  fEXIF_Contrast = -1;
  fEXIF_Saturation = -1;
  fEXIF_Sharpness = -1;
  fEXIF_SubjectDistanceRange = -1;
  fEXIF_ImageUniqueID.clear();

  for (std::string* text :
       {&fEXIF_GPSVersionID, &fEXIF_GPSLatitudeRef, &fEXIF_GPSLongitudeRef, &fEXIF_GPSAltitudeRef,
        &fEXIF_GPSSatellites, &fEXIF_GPSStatus, &fEXIF_GPSMeasureMode, &fEXIF_GPSSpeedRef,
        &fEXIF_GPSTrackRef, &fEXIF_GPSImgDirectionRef, &fEXIF_GPSMapDatum, &fEXIF_GPSDestLatitudeRef,
        &fEXIF_GPSDestLongitudeRef, &fEXIF_GPSDestBearingRef, &fEXIF_GPSDestDistanceRef,
        &fEXIF_GPSDateStamp})
    text->clear();
  for (Double* number :
       {&fEXIF_GPSLatitudeDegrees, &fEXIF_GPSLatitudeMinutes, &fEXIF_GPSLatitudeSeconds,
        &fEXIF_GPSLongitudeDegrees, &fEXIF_GPSLongitudeMinutes, &fEXIF_GPSLongitudeSeconds,
        &fEXIF_GPSAltitude, &fEXIF_GPSTimeStampHour, &fEXIF_GPSTimeStampMinute,
        &fEXIF_GPSTimeStampSecond, &fEXIF_GPSDOP, &fEXIF_GPSSpeed, &fEXIF_GPSTrack,
        &fEXIF_GPSImgDirection, &fEXIF_GPSDestLatitudeDegrees, &fEXIF_GPSDestLatitudeMinutes,
        &fEXIF_GPSDestLatitudeSeconds, &fEXIF_GPSDestLongitudeDegrees, &fEXIF_GPSDestLongitudeMinutes,
        &fEXIF_GPSDestLongitudeSeconds, &fEXIF_GPSDestBearing, &fEXIF_GPSDestDistance})
    *number = 0;
  // The bits must go together with the numbers: one left set would state the zeros just stored as
  // a real position or altitude.
  fEXIF_GPSTagsStated = 0;
}
