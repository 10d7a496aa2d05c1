// The EXIF and GPS fields of an image's parameters. Each field has a value that means
// "absent" (the value ResetEXIF stores); the EXIF writers leave such fields out. For the
// numeric tags listed with a tag number, EXIF_Tags tells the writers which carry a value,
// and every write through the property keeps that list in step.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "imagebase/metadata/tags_handler.h"
#include "imagebase/params/params_property.h"
#include "platform/core/types.h"
#include "platform/pximage/bitmap.h"

// A numeric EXIF property with a tag number: writing it updates EXIF_Tags.
#define BW_EXIF_TAGGED_PROPERTY(Type, Name, Tag, Absent)           \
 public:                                                           \
  static constexpr Word Name##_Tag = Tag;                          \
  static constexpr Type Name##_Absent = Absent;                    \
  Type f##Name = Absent;                                           \
  Type Name() const { return f##Name; }                            \
  void Set##Name(Type v) {                                         \
    f##Name = v;                                                   \
    KeepEXIFTag(Tag, v == Absent);                                 \
  }

class TIOEXIFParams {
 public:
  TIOEXIFParams() = default;
  TIOEXIFParams(const TIOEXIFParams&) = delete;
  TIOEXIFParams& operator=(const TIOEXIFParams&) = delete;

  // Tag numbers of the tagged properties that hold a value, each once, in order of first
  // appearance.
  BW_PROPERTY(std::vector<Word>, EXIF_Tags)
  BW_PROPERTY(Boolean, EXIF_HasEXIFData)
  BW_LINKED_PROPERTY(Integer, EXIF_Orientation)

  // The embedded thumbnail, owned; nullptr when there is none.
  TPxBitmap* EXIF_Bitmap() const { return fEXIF_Bitmap.get(); }
  std::unique_ptr<TPxBitmap> fEXIF_Bitmap;

  // The TIFF part of the EXIF block the fields were read from, byte for byte; empty when
  // they came from no block. A writer patches it rather than building a new one, so what
  // no field holds (maker notes, lens data, the Interop directory...) and every field
  // nobody changed stay as the camera wrote them.
  const std::vector<Byte>& EXIF_SourceBlock() const { return fEXIF_SourceBlock; }
  std::vector<Byte> fEXIF_SourceBlock;

  BW_PROPERTY(std::string, EXIF_ImageDescription)
  BW_PROPERTY(std::string, EXIF_Make)
  BW_PROPERTY(std::string, EXIF_Model)
  BW_LINKED_PROPERTY(Double, EXIF_XResolution)
  BW_LINKED_PROPERTY(Double, EXIF_YResolution)
  BW_PROPERTY(Integer, EXIF_ResolutionUnit)
  BW_PROPERTY(std::string, EXIF_Software)
  BW_PROPERTY(std::string, EXIF_Artist)
  BW_PROPERTY(std::string, EXIF_DateTime)

 public:
  // Arrays: the indexed accessors answer the absent value, and ignore a write, for an
  // index outside the array.
  std::array<Double, 2> fEXIF_WhitePoint{};
  std::array<Double, 6> fEXIF_PrimaryChromaticities{};
  std::array<Double, 3> fEXIF_YCbCrCoefficients{};
  std::array<Double, 6> fEXIF_ReferenceBlackWhite{};
  std::array<Integer, 2> fEXIF_ISOSpeedRatings{};
  Double GetEXIF_WhitePoint(Integer index) const;
  void SetEXIF_WhitePoint(Integer index, Double v);
  Double GetEXIF_PrimaryChromaticities(Integer index) const;
  void SetEXIF_PrimaryChromaticities(Integer index, Double v);
  Double GetEXIF_YCbCrCoefficients(Integer index) const;
  void SetEXIF_YCbCrCoefficients(Integer index, Double v);
  Double GetEXIF_ReferenceBlackWhite(Integer index) const;
  void SetEXIF_ReferenceBlackWhite(Integer index, Double v);
  Integer GetEXIF_ISOSpeedRatings(Integer index) const;
  void SetEXIF_ISOSpeedRatings(Integer index, Integer v);

  BW_PROPERTY(Integer, EXIF_YCbCrPositioning)
  BW_PROPERTY(std::string, EXIF_Copyright)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_ExposureTime, 0x829A, -1)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_FNumber, 0x829D, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_ExposureProgram, 0x8822, -1)
  BW_PROPERTY(std::string, EXIF_ExifVersion)
  BW_PROPERTY(std::string, EXIF_DateTimeOriginal)
  BW_PROPERTY(std::string, EXIF_DateTimeDigitized)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_CompressedBitsPerPixel, 0x9102, 0)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_ShutterSpeedValue, 0x9201, -1)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_ApertureValue, 0x9202, -1)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_BrightnessValue, 0x9203, -1000)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_ExposureBiasValue, 0x9204, -1000)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_MaxApertureValue, 0x9205, -1000)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_SubjectDistance, 0x9206, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_MeteringMode, 0x9207, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_LightSource, 0x9208, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_Flash, 0x9209, -1)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_FocalLength, 0x920A, -1)
  BW_PROPERTY(std::string, EXIF_SubsecTime)
  BW_PROPERTY(std::string, EXIF_SubsecTimeOriginal)
  BW_PROPERTY(std::string, EXIF_SubsecTimeDigitized)
  BW_PROPERTY(std::string, EXIF_FlashPixVersion)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_ColorSpace, 0xA001, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_ExifImageWidth, 0xA002, 0)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_ExifImageHeight, 0xA003, 0)
  BW_PROPERTY(std::string, EXIF_RelatedSoundFile)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_FocalPlaneXResolution, 0xA20E, -1)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_FocalPlaneYResolution, 0xA20F, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_FocalPlaneResolutionUnit, 0xA210, -1)
  BW_EXIF_TAGGED_PROPERTY(Double, EXIF_ExposureIndex, 0xA215, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_SensingMethod, 0xA217, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_FileSource, 0xA300, -1)
  BW_EXIF_TAGGED_PROPERTY(Integer, EXIF_SceneType, 0xA301, -1)
  BW_PROPERTY(std::string, EXIF_UserComment)
  BW_PROPERTY(std::string, EXIF_UserCommentCode)

 public:
  // The maker note directory, owned.
  TPxTagsHandler& EXIF_MakerNote() { return fEXIF_MakerNote; }
  const TPxTagsHandler& EXIF_MakerNote() const { return fEXIF_MakerNote; }
  TPxTagsHandler fEXIF_MakerNote;

  BW_PROPERTY(Integer, EXIF_XPRating)
  BW_PROPERTY(std::string, EXIF_XPTitle)
  BW_PROPERTY(std::string, EXIF_XPComment)
  BW_PROPERTY(std::string, EXIF_XPAuthor)
  BW_PROPERTY(std::string, EXIF_XPKeywords)
  BW_PROPERTY(std::string, EXIF_XPSubject)
  BW_PROPERTY(Integer, EXIF_ExposureMode)
  BW_PROPERTY(Integer, EXIF_WhiteBalance)
  BW_PROPERTY(Double, EXIF_DigitalZoomRatio)
  BW_PROPERTY(Integer, EXIF_FocalLengthIn35mmFilm)
  BW_PROPERTY(Integer, EXIF_SceneCaptureType)
  BW_PROPERTY(Integer, EXIF_GainControl)
  BW_PROPERTY(Integer, EXIF_Contrast)
  BW_PROPERTY(Integer, EXIF_Saturation)
  BW_PROPERTY(Integer, EXIF_Sharpness)
  BW_PROPERTY(Integer, EXIF_SubjectDistanceRange)
  BW_PROPERTY(std::string, EXIF_ImageUniqueID)

  // GPS: references, version, satellites, status, measure mode, map datum and date stamp
  // are texts, the rest numbers; all are absent as "" or 0.
  BW_PROPERTY(std::string, EXIF_GPSVersionID)
  BW_PROPERTY(std::string, EXIF_GPSLatitudeRef)
  BW_PROPERTY(Double, EXIF_GPSLatitudeDegrees)
  BW_PROPERTY(Double, EXIF_GPSLatitudeMinutes)
  BW_PROPERTY(Double, EXIF_GPSLatitudeSeconds)
  BW_PROPERTY(std::string, EXIF_GPSLongitudeRef)
  BW_PROPERTY(Double, EXIF_GPSLongitudeDegrees)
  BW_PROPERTY(Double, EXIF_GPSLongitudeMinutes)
  BW_PROPERTY(Double, EXIF_GPSLongitudeSeconds)
  BW_PROPERTY(std::string, EXIF_GPSAltitudeRef)
  BW_PROPERTY(Double, EXIF_GPSAltitude)
  BW_PROPERTY(Double, EXIF_GPSTimeStampHour)
  BW_PROPERTY(Double, EXIF_GPSTimeStampMinute)
  BW_PROPERTY(Double, EXIF_GPSTimeStampSecond)
  BW_PROPERTY(std::string, EXIF_GPSSatellites)
  BW_PROPERTY(std::string, EXIF_GPSStatus)
  BW_PROPERTY(std::string, EXIF_GPSMeasureMode)
  BW_PROPERTY(Double, EXIF_GPSDOP)
  BW_PROPERTY(std::string, EXIF_GPSSpeedRef)
  BW_PROPERTY(Double, EXIF_GPSSpeed)
  BW_PROPERTY(std::string, EXIF_GPSTrackRef)
  BW_PROPERTY(Double, EXIF_GPSTrack)
  BW_PROPERTY(std::string, EXIF_GPSImgDirectionRef)
  BW_PROPERTY(Double, EXIF_GPSImgDirection)
  BW_PROPERTY(std::string, EXIF_GPSMapDatum)
  BW_PROPERTY(std::string, EXIF_GPSDestLatitudeRef)
  BW_PROPERTY(Double, EXIF_GPSDestLatitudeDegrees)
  BW_PROPERTY(Double, EXIF_GPSDestLatitudeMinutes)
  BW_PROPERTY(Double, EXIF_GPSDestLatitudeSeconds)
  BW_PROPERTY(std::string, EXIF_GPSDestLongitudeRef)
  BW_PROPERTY(Double, EXIF_GPSDestLongitudeDegrees)
  BW_PROPERTY(Double, EXIF_GPSDestLongitudeMinutes)
  BW_PROPERTY(Double, EXIF_GPSDestLongitudeSeconds)
  BW_PROPERTY(std::string, EXIF_GPSDestBearingRef)
  BW_PROPERTY(Double, EXIF_GPSDestBearing)
  BW_PROPERTY(std::string, EXIF_GPSDestDistanceRef)
  BW_PROPERTY(Double, EXIF_GPSDestDistance)
  BW_PROPERTY(std::string, EXIF_GPSDateStamp)

 public:
  // The GPS tags (0 to 31, one bit each) stated even where their fields read 0. A number's
  // absent value 0 is also a reading (the equator, sea level, north, midnight, a
  // standstill), so the value alone cannot tell whether the photo states it: the TIFF
  // reader's GPS reading notes every tag the directory held, and a position set in signed
  // degrees is stated whatever its value.
  Cardinal fEXIF_GPSTagsStated = 0;
  // Whether the photo states GPS tag Tag, so that writers and viewers show it: a text where
  // it is not empty; a number, or the three of a position or a time, where its bit is set or
  // it is not 0 (whoever sets a value states it); a tag no field holds where its bit is set.
  bool EXIF_GPSTagStated(Word Tag) const;
  bool EXIF_GPSAltitudeStated() const { return EXIF_GPSTagStated(6); }
  bool EXIF_GPSImgDirectionStated() const { return EXIF_GPSTagStated(17); }

  // Signed degrees (south and west negative) over the reference and the degree, minute and
  // second fields.
  Double EXIF_GPSLatitude() const;
  void SetEXIF_GPSLatitude(Double value);
  Double EXIF_GPSLongitude() const;
  void SetEXIF_GPSLongitude(Double value);
  // Display text such as 45° 30' 15.5" N; empty when nothing is set.
  std::string EXIF_GPSLatitude_Str() const;
  std::string EXIF_GPSLongitude_Str() const;

  // The EXIF date-time texts as dates (0 when the text is not a date).
  TDateTime EXIF_DateTime2() const;
  void SetEXIF_DateTime2(TDateTime value);
  TDateTime EXIF_DateTimeOriginal2() const;
  void SetEXIF_DateTimeOriginal2(TDateTime value);
  TDateTime EXIF_DateTimeDigitized2() const;
  void SetEXIF_DateTimeDigitized2(TDateTime value);

  // The pixel size the EXIF block states, where it states one, made the size of the picture
  // it is written with: a turn or a resize changes the picture, and a block still stating the
  // size it was read with would tell every viewer the wrong one.
  void MatchEXIFPixelSize(Integer Width, Integer Height);

 protected:
  // Stores the absent value into every EXIF and GPS field without bookkeeping, frees the
  // thumbnail and empties the tag list, the source block and the maker note.
  void ResetEXIFFields();
  // Keeps EXIF_Tags in step after a write of a tagged property.
  void KeepEXIFTag(Word tag, bool absent);
};

// The character codes an EXIF user comment starts with, 8 bytes each; "undefined" is eight
// zero bytes. The comment's text follows the code.
extern const std::string kUserCommentAscii, kUserCommentUnicode, kUserCommentJis, kUserCommentUndefined;
// Code is one of the four. Any other bytes in that place are no code this system can read:
// such a comment is carried byte for byte, never cut or converted.
bool IsKnownUserCommentCode(const std::string& Code);

// How wide the EXIF thumbnail made for a picture PictureWidth pixels wide is: 160 pixels,
// or the picture's own width where that is less. An enlarged picture shows nothing more than
// the picture itself and only makes the file larger.
Integer ExifThumbnailWidth(Integer PictureWidth);
