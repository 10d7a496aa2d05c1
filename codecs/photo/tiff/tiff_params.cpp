#include "codecs/photo/tiff/tiff_params.h"

#include <cmath>

#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/params/params.h"
#include "platform/core/text.h"

namespace {

TIOTIFFCompression CompressionOf(const TTIFFVars& v) {
  switch (v.Compression) {
    case cmpNone: return ioTIFF_UNCOMPRESSED;
    case cmpModifiedHuffman: return ioTIFF_CCITT1D;
    case cmpGroup3: return (v.T4Options & 1) ? ioTIFF_G3FAX2D : ioTIFF_G3FAX1D;
    case cmpGroup4: return ioTIFF_G4FAX;
    case cmpLzw: return ioTIFF_LZW;
    case cmpOldJpeg: return ioTIFF_OLDJPEG;
    case cmpJpeg: return ioTIFF_JPEG;
    case cmpDeflate: return ioTIFF_DEFLATE;
    case cmpPackBits: return ioTIFF_PACKBITS;
    case cmpDeflateOld: return ioTIFF_ZIP;
    default: return ioTIFF_UNKNOWN;
  }
}

const std::string kUnicodeCode("UNICODE\0", 8);

void StoreUserComment(const TTIFFEnv& exif, TIOParamsVals& p) {
  const std::string s = GetTiffTagString(exif, tagUserComment, false);
  if (s.size() <= 8) {
    p.fEXIF_UserCommentCode = kUnicodeCode;
    p.fEXIF_UserComment.clear();
    return;
  }
  p.fEXIF_UserCommentCode = s.substr(0, 8);
  const std::string_view rest(s.data() + 8, s.size() - 8);
  if (p.fEXIF_UserCommentCode == kUnicodeCode) {
    // Writers store the characters in the byte order of the EXIF data around them.
    const int first_shift = exif.Intel ? 0 : 8;
    std::u16string text((rest.size() + 1) / 2, u'\0');
    for (size_t i = 0; i < rest.size(); ++i)
      text[i / 2] = char16_t(text[i / 2] | (Byte(rest[i]) << ((i & 1) ? 8 - first_shift : first_shift)));
    p.fEXIF_UserComment = Utf16ToUtf8(text);
  } else {
    // The system's 8-bit code page is UTF-8 here: the bytes stay as they are.
    p.fEXIF_UserComment = std::string(rest);
  }
  // Writers end the text with a zero character or pad it with zeros; kept, they would
  // become part of the text and grow with every save.
  const size_t end = p.fEXIF_UserComment.find_last_not_of('\0');
  p.fEXIF_UserComment.resize(end == std::string::npos ? 0 : end + 1);
}

// The maker note goes to its handler, which reads the maker's directory. Absolute offsets
// in a maker note count from the start of the TIFF, so the handler reads through a view
// whose position 0 is that start.
void StoreMakerNote(const TTIFFEnv& exif, TIOParamsVals& p) {
  p.EXIF_MakerNote().Clear();
  const Integer i = FindTiffTag(exif, tagMakerNote);
  if (i < 0 || !exif.Stream) return;
  const TTIFFTAG& t = exif.IFD[size_t(i)];
  if (t.DataNum < 1 || Int64(t.DataPos) + exif.StreamBase + Int64(t.DataNum) > exif.Stream->Size()) return;
  exif.Stream->Seek(exif.StreamBase, soBeginning);
  TPxBufferedReadStream view(*exif.Stream, 8192, true);
  view.Seek(t.DataPos, soBeginning);
  p.EXIF_MakerNote().ReadFromStream(view, Integer(t.DataNum), exif.Intel);
}

std::string GpsVersion(const TTIFFEnv& gps) {
  const std::string bytes = GetTiffTagMiniString(gps, 0, true);
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += '.';
    text += IntToStr(Byte(bytes[i]));
  }
  return text;
}

void ThreeRationals(const TTIFFEnv& env, Word tag, Double& a, Double& b, Double& c) {
  a = GetTiffTagRationalIndexed(env, tag, 0, 0);
  b = GetTiffTagRationalIndexed(env, tag, 1, 0);
  c = GetTiffTagRationalIndexed(env, tag, 2, 0);
}

}  // namespace

void StoreTiffMainParams(const TTIFFEnv& Main, const TTIFFVars& v, Integer PageCount, TIOParamsVals& p) {
  p.SetBitsPerSample(v.BitsPerSample);
  p.SetSamplesPerPixel(v.SamplesPerPixel);
  p.SetWidth(v.ImageWidth);
  p.SetHeight(v.ImageHeight);
  p.SetOriginalWidth(v.ImageWidth);
  p.SetOriginalHeight(v.ImageHeight);
  p.SetTIFF_ByteOrder(v.intel ? ioLittleEndian : ioBigEndian);
  p.SetImageCount(PageCount);
  p.SetTIFF_Orientation(v.Orientation);
  p.SetTIFF_Compression(CompressionOf(v));
  if (v.PhotometricInterpretation <= 6)
    p.SetTIFF_PhotometInterpret(TIOTIFFPhotometInterpret(v.PhotometricInterpretation));
  else if (v.PhotometricInterpretation == 8)
    p.SetTIFF_PhotometInterpret(ioTIFF_CIELAB);
  p.SetTIFF_PlanarConf(v.PlanarConfiguration);
  p.SetTIFF_DocumentName(v.DocumentName);
  p.SetTIFF_ImageDescription(v.ImageDescription);
  p.SetTIFF_PageName(v.PageName);
  p.SetTIFF_PageNumber(v.PageNumber);
  p.SetTIFF_PageCount(v.PageCount);
  p.SetTIFF_FillOrder(v.FillOrder);
  p.SetTIFF_NewSubfileType(GetTiffTagInteger(Main, tagNewSubfileType, 0));
  p.SetEXIF_ImageDescription(v.ImageDescription);
  p.SetEXIF_Make(GetTiffTagString(Main, tagMake, true));
  p.SetEXIF_Model(GetTiffTagString(Main, tagModel, true));
  p.SetEXIF_DateTime(GetTiffTagString(Main, tagDateTime, true));
  p.SetEXIF_Orientation(v.Orientation);
  p.SetEXIF_XResolution(v.XResolution);
  p.SetEXIF_YResolution(v.YResolution);
  p.SetEXIF_ResolutionUnit(v.ResolutionUnit);
  p.SetEXIF_Software(v.Software);
  p.SetEXIF_XPRating(GetTiffTagInteger(Main, tagXPRating, -1));
  p.SetEXIF_XPTitle(GetTiffTagWideString(Main, tagXPTitle));
  p.SetEXIF_XPComment(GetTiffTagWideString(Main, tagXPComment));
  p.SetEXIF_XPAuthor(GetTiffTagWideString(Main, tagXPAuthor));
  p.SetEXIF_XPKeywords(GetTiffTagWideString(Main, tagXPKeywords));
  p.SetEXIF_XPSubject(GetTiffTagWideString(Main, tagXPSubject));
  p.SetEXIF_Artist(v.Artist);
  for (Integer i = 0; i < 2; ++i) p.SetEXIF_WhitePoint(i, GetTiffTagRationalIndexed(Main, tagWhitePoint, i, -1));
  p.SetEXIF_YCbCrPositioning(GetTiffTagInteger(Main, tagYCbCrPositioning, -1));
  for (Integer i = 0; i < 6; ++i)
    p.SetEXIF_PrimaryChromaticities(i, GetTiffTagRationalIndexed(Main, tagPrimaryChromaticities, i, -1));
  for (Integer i = 0; i < 3; ++i)
    p.SetEXIF_YCbCrCoefficients(i, GetTiffTagRationalIndexed(Main, tagYCbCrCoefficients, i, -1));
  for (Integer i = 0; i < 6; ++i)
    p.SetEXIF_ReferenceBlackWhite(i, GetTiffTagRationalIndexed(Main, tagReferenceBlackWhite, i, -1));
  p.SetEXIF_Copyright(GetTiffTagString(Main, tagCopyright, true));
}

void StoreTiffExifParams(const TTIFFEnv* Exif, TIOParamsVals& p) {
  const TTIFFEnv none;
  const TTIFFEnv& e = Exif ? *Exif : none;
  p.SetEXIF_ExposureTime(GetTiffTagRational(e, 33434, -1));
  p.SetEXIF_FNumber(GetTiffTagRational(e, 33437, -1));
  p.SetEXIF_ExposureProgram(GetTiffTagInteger(e, 34850, -1));
  p.SetEXIF_ISOSpeedRatings(0, GetTiffTagIntegerIndexed(e, 34855, 0, 0));
  p.SetEXIF_ISOSpeedRatings(1, GetTiffTagIntegerIndexed(e, 34855, 1, 0));
  p.fEXIF_ExifVersion = GetTiffTagMiniString(e, 36864, true);
  p.fEXIF_DateTimeOriginal = GetTiffTagString(e, 36867, true);
  p.fEXIF_DateTimeDigitized = GetTiffTagString(e, 36868, true);
  p.SetEXIF_CompressedBitsPerPixel(GetTiffTagRational(e, 37122, 0));
  p.SetEXIF_ShutterSpeedValue(GetTiffTagRational(e, 37377, -1));
  p.SetEXIF_ApertureValue(GetTiffTagRational(e, 37378, -1));
  p.SetEXIF_BrightnessValue(GetTiffTagRational(e, 37379, -1000));
  p.SetEXIF_ExposureBiasValue(GetTiffTagRational(e, 37380, -1000));
  p.SetEXIF_MaxApertureValue(GetTiffTagRational(e, 37381, -1000));
  p.SetEXIF_SubjectDistance(GetTiffTagRational(e, 37382, -1));
  p.SetEXIF_MeteringMode(GetTiffTagInteger(e, 37383, -1));
  p.SetEXIF_LightSource(GetTiffTagInteger(e, 37384, -1));
  p.SetEXIF_Flash(GetTiffTagInteger(e, 37385, -1));
  p.SetEXIF_FocalLength(GetTiffTagRational(e, 37386, -1));
  p.fEXIF_SubsecTime = GetTiffTagString(e, 37520, true);
  p.fEXIF_SubsecTimeOriginal = GetTiffTagString(e, 37521, true);
  p.fEXIF_SubsecTimeDigitized = GetTiffTagString(e, 37522, true);
  p.fEXIF_FlashPixVersion = GetTiffTagMiniString(e, 40960, true);
  p.SetEXIF_ColorSpace(GetTiffTagInteger(e, 40961, -1));
  p.SetEXIF_ExifImageWidth(GetTiffTagInteger(e, 40962, 0));
  p.SetEXIF_ExifImageHeight(GetTiffTagInteger(e, 40963, 0));
  p.fEXIF_RelatedSoundFile = GetTiffTagString(e, 40964, true);
  p.SetEXIF_FocalPlaneXResolution(GetTiffTagRational(e, 41486, -1));
  p.SetEXIF_FocalPlaneYResolution(GetTiffTagRational(e, 41487, -1));
  p.SetEXIF_FocalPlaneResolutionUnit(GetTiffTagInteger(e, 41488, -1));
  p.SetEXIF_ExposureIndex(GetTiffTagRational(e, 41493, -1));
  p.SetEXIF_SensingMethod(GetTiffTagInteger(e, 41495, -1));
  p.SetEXIF_FileSource(GetTiffTagInteger(e, 41728, -1));
  p.SetEXIF_SceneType(GetTiffTagInteger(e, 41729, -1));
  p.fEXIF_ExposureMode = GetTiffTagInteger(e, 41986, -1);
  p.fEXIF_WhiteBalance = GetTiffTagInteger(e, 41987, -1);
  p.fEXIF_DigitalZoomRatio = GetTiffTagRational(e, 41988, -1);
  p.fEXIF_FocalLengthIn35mmFilm = GetTiffTagInteger(e, 41989, -1);
  p.fEXIF_SceneCaptureType = GetTiffTagInteger(e, 41990, -1);
  p.fEXIF_GainControl = GetTiffTagInteger(e, 41991, -1);
  p.fEXIF_Contrast = GetTiffTagInteger(e, 41992, -1);
  p.fEXIF_Saturation = GetTiffTagInteger(e, 41993, -1);
  p.fEXIF_Sharpness = GetTiffTagInteger(e, 41994, -1);
  p.fEXIF_SubjectDistanceRange = GetTiffTagInteger(e, 41996, -1);
  p.fEXIF_ImageUniqueID = GetTiffTagString(e, 42016, true);
  StoreUserComment(e, p);
  StoreMakerNote(e, p);
}

void StoreTiffGpsParams(const TTIFFEnv* Gps, TIOParamsVals& p) {
  const TTIFFEnv none;
  const TTIFFEnv& g = Gps ? *Gps : none;
  // The fields' zeros are also readings; which tags the directory held tells them apart.
  p.fEXIF_GPSTagsStated = 0;
  for (const TTIFFTAG& t : g.IFD)
    if (t.IdTag < 32) p.fEXIF_GPSTagsStated |= Cardinal(1) << t.IdTag;
  p.fEXIF_GPSVersionID = GpsVersion(g);
  p.fEXIF_GPSLatitudeRef = GetTiffTagMiniString(g, 1, true);
  ThreeRationals(g, 2, p.fEXIF_GPSLatitudeDegrees, p.fEXIF_GPSLatitudeMinutes, p.fEXIF_GPSLatitudeSeconds);
  p.fEXIF_GPSLongitudeRef = GetTiffTagMiniString(g, 3, true);
  ThreeRationals(g, 4, p.fEXIF_GPSLongitudeDegrees, p.fEXIF_GPSLongitudeMinutes, p.fEXIF_GPSLongitudeSeconds);
  // Empty without the tag, as every other GPS reference: "0" would say the altitude is known.
  p.fEXIF_GPSAltitudeRef = FindTiffTag(g, 5) < 0 ? std::string() : IntToStr(GetTiffTagInteger(g, 5, 0));
  p.fEXIF_GPSAltitude = GetTiffTagRational(g, 6, 0);
  ThreeRationals(g, 7, p.fEXIF_GPSTimeStampHour, p.fEXIF_GPSTimeStampMinute, p.fEXIF_GPSTimeStampSecond);
  p.fEXIF_GPSSatellites = GetTiffTagString(g, 8, true);
  p.fEXIF_GPSStatus = GetTiffTagMiniString(g, 9, true);
  p.fEXIF_GPSMeasureMode = GetTiffTagMiniString(g, 10, true);
  p.fEXIF_GPSDOP = GetTiffTagRational(g, 11, 0);
  p.fEXIF_GPSSpeedRef = GetTiffTagMiniString(g, 12, true);
  p.fEXIF_GPSSpeed = GetTiffTagRational(g, 13, 0);
  p.fEXIF_GPSTrackRef = GetTiffTagMiniString(g, 14, true);
  p.fEXIF_GPSTrack = GetTiffTagRational(g, 15, 0);
  p.fEXIF_GPSImgDirectionRef = GetTiffTagMiniString(g, 16, true);
  p.fEXIF_GPSImgDirection = GetTiffTagRational(g, 17, 0);
  p.fEXIF_GPSMapDatum = GetTiffTagString(g, 18, true);
  p.fEXIF_GPSDestLatitudeRef = GetTiffTagMiniString(g, 19, true);
  ThreeRationals(g, 20, p.fEXIF_GPSDestLatitudeDegrees, p.fEXIF_GPSDestLatitudeMinutes,
                 p.fEXIF_GPSDestLatitudeSeconds);
  p.fEXIF_GPSDestLongitudeRef = GetTiffTagMiniString(g, 21, true);
  ThreeRationals(g, 22, p.fEXIF_GPSDestLongitudeDegrees, p.fEXIF_GPSDestLongitudeMinutes,
                 p.fEXIF_GPSDestLongitudeSeconds);
  p.fEXIF_GPSDestBearingRef = GetTiffTagMiniString(g, 23, true);
  p.fEXIF_GPSDestBearing = GetTiffTagRational(g, 24, 0);
  p.fEXIF_GPSDestDistanceRef = GetTiffTagMiniString(g, 25, true);
  p.fEXIF_GPSDestDistance = GetTiffTagRational(g, 26, 0);
  p.fEXIF_GPSDateStamp = GetTiffTagString(g, 29, true);
}

void StoreTiffMetadata(const TTIFFEnv& Main, const TTIFFVars& v, TIOParamsVals& p) {
  if (FindTiffTag(Main, tagIPTC) < 0) {
    p.IPTC_Info().Clear();
  } else {
    const std::vector<Byte> iptc = GetTiffTagRawData(Main, tagIPTC);
    if (iptc.empty()) p.IPTC_Info().Clear();
    else p.IPTC_Info().LoadFromStandardBuffer(iptc.data(), Integer(iptc.size()));
  }
  p.fXMP_Info.clear();
  const Integer xmp = FindTiffTag(Main, tagXMP);
  if (xmp >= 0 && (Main.IFD[size_t(xmp)].DataType == ttByte || Main.IFD[size_t(xmp)].DataType == ttUndefined)) {
    const std::vector<Byte> data = GetTiffTagRawData(Main, tagXMP);
    p.fXMP_Info.assign(data.begin(), data.end());
  }
  if (FindTiffTag(Main, tagImagingAnnotations) >= 0) {
    const std::vector<Byte> data = GetTiffTagRawData(Main, tagImagingAnnotations);
    p.ImagingAnnot().LoadFromStandardBuffer(data.data(), Integer(data.size()));
  }
  if (FindTiffTag(Main, tagIccProfile) >= 0) {
    const std::vector<Byte> icc = GetTiffTagRawData(Main, tagIccProfile);
    p.InputICCProfile().LoadFromBuffer(icc.data(), Integer(icc.size()));
  }
  p.FreeColorMap();
  p.fColorMap = v.ColorMap;
}

void StoreTiffResolution(const TTIFFVars& v, TIOParamsVals& p, Integer DefaultDpiX, Integer DefaultDpiY) {
  const Double f = v.ResolutionUnit == 3 ? 2.54 : 1;
  const Double x = v.XResolution * f;
  const Double y = v.YResolution * f;
  Integer dpi_x = Integer(Round(x));
  Integer dpi_y = Integer(Round(y));
  p.SetDpiX(dpi_x == 0 ? DefaultDpiX : dpi_x);
  p.SetDpiY(dpi_y == 0 ? DefaultDpiY : dpi_y);
  // The EXIF resolutions keep their fractions; the DPI stays the rounded value (a
  // truncating EXIF writer would make 299.9994 per inch 299 DPI).
  p.fEXIF_XResolution = x;
  p.fEXIF_YResolution = y;
  p.SetTIFF_XPos(Integer(Trunc(v.XPosition * f)));
  p.SetTIFF_YPos(Integer(Trunc(v.YPosition * f)));
}
