/*
 * Copies the EXIF fields of one parameters object into another, partly by plain assignment and
 * partly through D's setters. Direct decides the route for orientation and the two resolutions
 * alone; every other field goes the same way whatever its value. The bitmap is copied on request,
 * and the maker note through its handler's own Assign. The list is kept by hand, so a new EXIF
 * field that is not added here keeps its old value in D.
 */
#include "imagebase/params/exif_copy.h"

#include "imagebase/params/params.h"

void CopyExifParams(const TIOParamsVals& S, TIOParamsVals& D, bool WithBitmap, bool Direct) {
  // Copying an object onto itself with WithBitmap would otherwise free the bitmap and then find
  // the source's, the same one, gone.
  if (&S == &D) return;
  D.fEXIF_Tags = S.fEXIF_Tags;
  if (WithBitmap) {
    // D gets a bitmap object of its own, since a unique_ptr cannot be shared, and ends with none
    // when S has none. Without WithBitmap, D keeps the bitmap it had.
    D.fEXIF_Bitmap.reset();
    if (S.fEXIF_Bitmap) D.fEXIF_Bitmap = std::make_unique<TPxBitmap>(*S.fEXIF_Bitmap);
  }
  D.fEXIF_HasEXIFData = S.fEXIF_HasEXIFData;
  D.fEXIF_SourceBlock = S.fEXIF_SourceBlock;
  // The description travels in the TIFF codec's image-description field.
  D.fEXIF_ImageDescription = S.fTIFF_ImageDescription;
  D.fEXIF_Make = S.fEXIF_Make;
  D.fEXIF_Model = S.fEXIF_Model;
  // Direct stores the three values as they are and skips whatever D's setters do with them.
  if (Direct) {
    D.fEXIF_Orientation = S.fEXIF_Orientation;
    D.fEXIF_XResolution = S.fEXIF_XResolution;
    D.fEXIF_YResolution = S.fEXIF_YResolution;
  } else {
    D.SetEXIF_Orientation(S.fEXIF_Orientation);
    D.SetEXIF_XResolution(S.fEXIF_XResolution);
    D.SetEXIF_YResolution(S.fEXIF_YResolution);
  }
  // Comes after the resolution setters, so S's unit is what stays in D; while they run, D still
  // holds its old unit.
  D.fEXIF_ResolutionUnit = S.fEXIF_ResolutionUnit;
  D.fEXIF_Software = S.fEXIF_Software;
  D.fEXIF_XPRating = S.fEXIF_XPRating;
  D.fEXIF_XPTitle = S.fEXIF_XPTitle;
  D.fEXIF_XPComment = S.fEXIF_XPComment;
  D.fEXIF_XPAuthor = S.fEXIF_XPAuthor;
  D.fEXIF_XPKeywords = S.fEXIF_XPKeywords;
  D.fEXIF_XPSubject = S.fEXIF_XPSubject;
  D.fEXIF_Artist = S.fEXIF_Artist;
  D.fEXIF_DateTime = S.fEXIF_DateTime;
  D.fEXIF_WhitePoint = S.fEXIF_WhitePoint;
  D.fEXIF_PrimaryChromaticities = S.fEXIF_PrimaryChromaticities;
  D.fEXIF_YCbCrCoefficients = S.fEXIF_YCbCrCoefficients;
  D.fEXIF_YCbCrPositioning = S.fEXIF_YCbCrPositioning;
  D.fEXIF_ReferenceBlackWhite = S.fEXIF_ReferenceBlackWhite;
  D.fEXIF_Copyright = S.fEXIF_Copyright;
  // From here on setters are called even when Direct is set, so what D ends up with in these
  // fields is up to each setter. Turning one into a plain assignment would bypass it.
  D.SetEXIF_ExposureTime(S.fEXIF_ExposureTime);
  D.SetEXIF_FNumber(S.fEXIF_FNumber);
  D.SetEXIF_ExposureProgram(S.fEXIF_ExposureProgram);
  D.fEXIF_ISOSpeedRatings = S.fEXIF_ISOSpeedRatings;
  D.fEXIF_ExifVersion = S.fEXIF_ExifVersion;
  D.fEXIF_DateTimeOriginal = S.fEXIF_DateTimeOriginal;
  D.fEXIF_DateTimeDigitized = S.fEXIF_DateTimeDigitized;
  D.SetEXIF_CompressedBitsPerPixel(S.fEXIF_CompressedBitsPerPixel);
  D.SetEXIF_ShutterSpeedValue(S.fEXIF_ShutterSpeedValue);
  D.SetEXIF_ApertureValue(S.fEXIF_ApertureValue);
  D.SetEXIF_BrightnessValue(S.fEXIF_BrightnessValue);
  D.SetEXIF_ExposureBiasValue(S.fEXIF_ExposureBiasValue);
  D.SetEXIF_MaxApertureValue(S.fEXIF_MaxApertureValue);
  D.SetEXIF_SubjectDistance(S.fEXIF_SubjectDistance);
  D.SetEXIF_MeteringMode(S.fEXIF_MeteringMode);
  D.SetEXIF_LightSource(S.fEXIF_LightSource);
  D.SetEXIF_Flash(S.fEXIF_Flash);
  D.SetEXIF_FocalLength(S.fEXIF_FocalLength);
  D.fEXIF_SubsecTime = S.fEXIF_SubsecTime;
  D.fEXIF_SubsecTimeOriginal = S.fEXIF_SubsecTimeOriginal;
  D.fEXIF_SubsecTimeDigitized = S.fEXIF_SubsecTimeDigitized;
  D.fEXIF_FlashPixVersion = S.fEXIF_FlashPixVersion;
  D.SetEXIF_ColorSpace(S.fEXIF_ColorSpace);
  D.SetEXIF_ExifImageWidth(S.fEXIF_ExifImageWidth);
  D.SetEXIF_ExifImageHeight(S.fEXIF_ExifImageHeight);
  D.fEXIF_RelatedSoundFile = S.fEXIF_RelatedSoundFile;
  D.SetEXIF_FocalPlaneXResolution(S.fEXIF_FocalPlaneXResolution);
  D.SetEXIF_FocalPlaneYResolution(S.fEXIF_FocalPlaneYResolution);
  D.SetEXIF_FocalPlaneResolutionUnit(S.fEXIF_FocalPlaneResolutionUnit);
  D.SetEXIF_ExposureIndex(S.fEXIF_ExposureIndex);
  D.SetEXIF_SensingMethod(S.fEXIF_SensingMethod);
  D.SetEXIF_FileSource(S.fEXIF_FileSource);
  D.SetEXIF_SceneType(S.fEXIF_SceneType);
  D.fEXIF_UserComment = S.fEXIF_UserComment;
  D.fEXIF_UserCommentCode = S.fEXIF_UserCommentCode;
  // The handler's copy assignment is deleted. It keeps a TTIFFEnv with a raw stream pointer, and a
  // member-by-member copy would leave D's queries pointing at S's stream.
  D.fEXIF_MakerNote.Assign(S.fEXIF_MakerNote);
  // The remaining fields are all assigned plainly, with no setter involved.
  D.fEXIF_ExposureMode = S.fEXIF_ExposureMode;
  D.fEXIF_WhiteBalance = S.fEXIF_WhiteBalance;
  D.fEXIF_DigitalZoomRatio = S.fEXIF_DigitalZoomRatio;
  D.fEXIF_FocalLengthIn35mmFilm = S.fEXIF_FocalLengthIn35mmFilm;
  D.fEXIF_SceneCaptureType = S.fEXIF_SceneCaptureType;
  D.fEXIF_GainControl = S.fEXIF_GainControl;
  D.fEXIF_Contrast = S.fEXIF_Contrast;
  D.fEXIF_Saturation = S.fEXIF_Saturation;
  D.fEXIF_Sharpness = S.fEXIF_Sharpness;
  D.fEXIF_SubjectDistanceRange = S.fEXIF_SubjectDistanceRange;
  D.fEXIF_ImageUniqueID = S.fEXIF_ImageUniqueID;

  D.fEXIF_GPSVersionID = S.fEXIF_GPSVersionID;
  // In EXIF the degrees, minutes and seconds carry no sign, and the ref tells north from south.
  // The four belong together: 33, 52, 0 with S means about -33.87 degrees.
  D.fEXIF_GPSLatitudeRef = S.fEXIF_GPSLatitudeRef;
  D.fEXIF_GPSLatitudeDegrees = S.fEXIF_GPSLatitudeDegrees;
  D.fEXIF_GPSLatitudeMinutes = S.fEXIF_GPSLatitudeMinutes;
  D.fEXIF_GPSLatitudeSeconds = S.fEXIF_GPSLatitudeSeconds;
  D.fEXIF_GPSLongitudeRef = S.fEXIF_GPSLongitudeRef;
  D.fEXIF_GPSLongitudeDegrees = S.fEXIF_GPSLongitudeDegrees;
  D.fEXIF_GPSLongitudeMinutes = S.fEXIF_GPSLongitudeMinutes;
  D.fEXIF_GPSLongitudeSeconds = S.fEXIF_GPSLongitudeSeconds;
  D.fEXIF_GPSAltitudeRef = S.fEXIF_GPSAltitudeRef;
  D.fEXIF_GPSAltitude = S.fEXIF_GPSAltitude;
  D.fEXIF_GPSTagsStated = S.fEXIF_GPSTagsStated;
  D.fEXIF_GPSTimeStampHour = S.fEXIF_GPSTimeStampHour;
  D.fEXIF_GPSTimeStampMinute = S.fEXIF_GPSTimeStampMinute;
  D.fEXIF_GPSTimeStampSecond = S.fEXIF_GPSTimeStampSecond;
  D.fEXIF_GPSSatellites = S.fEXIF_GPSSatellites;
  D.fEXIF_GPSStatus = S.fEXIF_GPSStatus;
  D.fEXIF_GPSMeasureMode = S.fEXIF_GPSMeasureMode;
  D.fEXIF_GPSDOP = S.fEXIF_GPSDOP;
  // A speed needs its ref to mean anything: EXIF uses K, M and N for kilometres per hour, miles
  // per hour and knots, so a number paired with D's old ref would state another speed.
  D.fEXIF_GPSSpeedRef = S.fEXIF_GPSSpeedRef;
  D.fEXIF_GPSSpeed = S.fEXIF_GPSSpeed;
  D.fEXIF_GPSTrackRef = S.fEXIF_GPSTrackRef;
  D.fEXIF_GPSTrack = S.fEXIF_GPSTrack;
  D.fEXIF_GPSImgDirectionRef = S.fEXIF_GPSImgDirectionRef;
  D.fEXIF_GPSImgDirection = S.fEXIF_GPSImgDirection;
  D.fEXIF_GPSMapDatum = S.fEXIF_GPSMapDatum;
  // The destination is split like the position above, so its ref and three parts must be copied as
  // one set.
  D.fEXIF_GPSDestLatitudeRef = S.fEXIF_GPSDestLatitudeRef;
  D.fEXIF_GPSDestLatitudeDegrees = S.fEXIF_GPSDestLatitudeDegrees;
  D.fEXIF_GPSDestLatitudeMinutes = S.fEXIF_GPSDestLatitudeMinutes;
  D.fEXIF_GPSDestLatitudeSeconds = S.fEXIF_GPSDestLatitudeSeconds;
  D.fEXIF_GPSDestLongitudeRef = S.fEXIF_GPSDestLongitudeRef;
  D.fEXIF_GPSDestLongitudeDegrees = S.fEXIF_GPSDestLongitudeDegrees;
  D.fEXIF_GPSDestLongitudeMinutes = S.fEXIF_GPSDestLongitudeMinutes;
  D.fEXIF_GPSDestLongitudeSeconds = S.fEXIF_GPSDestLongitudeSeconds;
  D.fEXIF_GPSDestBearingRef = S.fEXIF_GPSDestBearingRef;
  D.fEXIF_GPSDestBearing = S.fEXIF_GPSDestBearing;
  D.fEXIF_GPSDestDistanceRef = S.fEXIF_GPSDestDistanceRef;
  D.fEXIF_GPSDestDistance = S.fEXIF_GPSDestDistance;
  D.fEXIF_GPSDateStamp = S.fEXIF_GPSDateStamp;
}
