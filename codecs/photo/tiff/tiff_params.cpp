#include "codecs/photo/tiff/tiff_params.h"

#include <algorithm>
#include <cmath>
#include <string_view>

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

void StoreUserComment(const TTIFFEnv& exif, TIOParamsVals& p) {
  const std::string s = GetTiffTagString(exif, tagUserComment, false);
  p.fEXIF_UserCommentCode = s.empty() ? kUserCommentUnicode : s.substr(0, 8);
  const std::string_view rest(s.data() + std::min<size_t>(s.size(), 8), s.size() - std::min<size_t>(s.size(), 8));
  // Bytes under a code this system cannot read ("GCM_TAG\0" ...) are not its text: they stay
  // exactly as the file has them, zeros and all, and are written back so.
  if (!IsKnownUserCommentCode(p.fEXIF_UserCommentCode)) {
    p.fEXIF_UserComment = std::string(rest);
    return;
  }
  if (p.fEXIF_UserCommentCode == kUserCommentUnicode) {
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

// The number element Index states, or Absent where it states none: a rational 0/0 is how a
// device says it knows no value (a thermal camera without a GPS fix writes its whole GPS
// directory so), and read as 0 it would become the equator, sea level or midnight.
Double Number(const TTIFFEnv& env, Word tag, Double absent, Integer index = 0) {
  Double value;
  return GetTiffTagNumber(env, tag, index, value) ? value : absent;
}

// A text of whatever 8-bit type holds it (ASCII, BYTE, UNDEFINED), read from its offset
// when it does not fit in the entry, up to its first zero byte.
std::string Text(const TTIFFEnv& env, Word tag) {
  const Integer i = FindTiffTag(env, tag);
  if (i < 0) return {};
  const Word type = env.IFD[size_t(i)].DataType;
  if (type != ttAscii && type != ttByte && type != ttUndefined) return {};
  return GetTiffTagString(env, tag, true);
}

// A version ("0230") is four characters, whichever 8-bit type the file stores them as.
std::string Version(const TTIFFEnv& env, Word tag) { return Text(env, tag).substr(0, 4); }

void ThreeNumbers(const TTIFFEnv& env, Word tag, Double& a, Double& b, Double& c) {
  a = Number(env, tag, 0, 0);
  b = Number(env, tag, 0, 1);
  c = Number(env, tag, 0, 2);
}

// The GPS tags that hold numbers, with how many each holds.
struct TGpsNumbers {
  Word Tag;
  Integer Count;
};
constexpr TGpsNumbers kGpsNumbers[] = {{2, 3},  {4, 3},  {6, 1},  {7, 3},  {11, 1}, {13, 1},
                                       {15, 1}, {17, 1}, {20, 3}, {22, 3}, {24, 1}, {26, 1}};

// A tag is stated when it holds a value: an entry of no values, or numbers that are all
// unknown, state nothing.
bool GpsTagHoldsValue(const TTIFFEnv& gps, const TTIFFTAG& t) {
  if (t.DataNum == 0) return false;
  for (const TGpsNumbers& n : kGpsNumbers) {
    if (n.Tag != t.IdTag) continue;
    Double value;
    for (Integer i = 0; i < n.Count; ++i)
      if (GetTiffTagNumber(gps, t.IdTag, i, value)) return true;
    return false;
  }
  return true;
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
  for (Integer i = 0; i < 2; ++i) p.SetEXIF_WhitePoint(i, Number(Main, tagWhitePoint, -1, i));
  p.SetEXIF_YCbCrPositioning(GetTiffTagInteger(Main, tagYCbCrPositioning, -1));
  for (Integer i = 0; i < 6; ++i) p.SetEXIF_PrimaryChromaticities(i, Number(Main, tagPrimaryChromaticities, -1, i));
  for (Integer i = 0; i < 3; ++i) p.SetEXIF_YCbCrCoefficients(i, Number(Main, tagYCbCrCoefficients, -1, i));
  for (Integer i = 0; i < 6; ++i) p.SetEXIF_ReferenceBlackWhite(i, Number(Main, tagReferenceBlackWhite, -1, i));
  p.SetEXIF_Copyright(GetTiffTagString(Main, tagCopyright, true));
}

void StoreTiffExifParams(const TTIFFEnv* Exif, TIOParamsVals& p) {
  const TTIFFEnv none;
  const TTIFFEnv& e = Exif ? *Exif : none;
  p.SetEXIF_ExposureTime(Number(e, 33434, -1));
  p.SetEXIF_FNumber(Number(e, 33437, -1));
  p.SetEXIF_ExposureProgram(GetTiffTagInteger(e, 34850, -1));
  p.SetEXIF_ISOSpeedRatings(0, GetTiffTagIntegerIndexed(e, 34855, 0, 0));
  p.SetEXIF_ISOSpeedRatings(1, GetTiffTagIntegerIndexed(e, 34855, 1, 0));
  p.fEXIF_ExifVersion = Version(e, 36864);
  p.fEXIF_DateTimeOriginal = GetTiffTagString(e, 36867, true);
  p.fEXIF_DateTimeDigitized = GetTiffTagString(e, 36868, true);
  p.SetEXIF_CompressedBitsPerPixel(Number(e, 37122, 0));
  p.SetEXIF_ShutterSpeedValue(Number(e, 37377, -1));
  p.SetEXIF_ApertureValue(Number(e, 37378, -1));
  p.SetEXIF_BrightnessValue(Number(e, 37379, -1000));
  p.SetEXIF_ExposureBiasValue(Number(e, 37380, -1000));
  p.SetEXIF_MaxApertureValue(Number(e, 37381, -1000));
  p.SetEXIF_SubjectDistance(Number(e, 37382, -1));
  p.SetEXIF_MeteringMode(GetTiffTagInteger(e, 37383, -1));
  p.SetEXIF_LightSource(GetTiffTagInteger(e, 37384, -1));
  p.SetEXIF_Flash(GetTiffTagInteger(e, 37385, -1));
  p.SetEXIF_FocalLength(Number(e, 37386, -1));
  p.fEXIF_SubsecTime = GetTiffTagString(e, 37520, true);
  p.fEXIF_SubsecTimeOriginal = GetTiffTagString(e, 37521, true);
  p.fEXIF_SubsecTimeDigitized = GetTiffTagString(e, 37522, true);
  p.fEXIF_FlashPixVersion = Version(e, 40960);
  p.SetEXIF_ColorSpace(GetTiffTagInteger(e, 40961, -1));
  p.SetEXIF_ExifImageWidth(GetTiffTagInteger(e, 40962, 0));
  p.SetEXIF_ExifImageHeight(GetTiffTagInteger(e, 40963, 0));
  p.fEXIF_RelatedSoundFile = GetTiffTagString(e, 40964, true);
  p.SetEXIF_FocalPlaneXResolution(Number(e, 41486, -1));
  p.SetEXIF_FocalPlaneYResolution(Number(e, 41487, -1));
  p.SetEXIF_FocalPlaneResolutionUnit(GetTiffTagInteger(e, 41488, -1));
  p.SetEXIF_ExposureIndex(Number(e, 41493, -1));
  p.SetEXIF_SensingMethod(GetTiffTagInteger(e, 41495, -1));
  p.SetEXIF_FileSource(GetTiffTagInteger(e, 41728, -1));
  p.SetEXIF_SceneType(GetTiffTagInteger(e, 41729, -1));
  p.fEXIF_ExposureMode = GetTiffTagInteger(e, 41986, -1);
  p.fEXIF_WhiteBalance = GetTiffTagInteger(e, 41987, -1);
  p.fEXIF_DigitalZoomRatio = Number(e, 41988, -1);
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
    if (t.IdTag < 32 && GpsTagHoldsValue(g, t)) p.fEXIF_GPSTagsStated |= Cardinal(1) << t.IdTag;
  p.fEXIF_GPSVersionID = GpsVersion(g);
  p.fEXIF_GPSLatitudeRef = Text(g, 1);
  ThreeNumbers(g, 2, p.fEXIF_GPSLatitudeDegrees, p.fEXIF_GPSLatitudeMinutes, p.fEXIF_GPSLatitudeSeconds);
  p.fEXIF_GPSLongitudeRef = Text(g, 3);
  ThreeNumbers(g, 4, p.fEXIF_GPSLongitudeDegrees, p.fEXIF_GPSLongitudeMinutes, p.fEXIF_GPSLongitudeSeconds);
  // Empty without the tag, as every other GPS reference: "0" would say the altitude is known.
  p.fEXIF_GPSAltitudeRef = GetTiffTagCount(g, 5) == 0 ? std::string() : IntToStr(GetTiffTagInteger(g, 5, 0));
  p.fEXIF_GPSAltitude = Number(g, 6, 0);
  ThreeNumbers(g, 7, p.fEXIF_GPSTimeStampHour, p.fEXIF_GPSTimeStampMinute, p.fEXIF_GPSTimeStampSecond);
  p.fEXIF_GPSSatellites = GetTiffTagString(g, 8, true);
  p.fEXIF_GPSStatus = Text(g, 9);
  p.fEXIF_GPSMeasureMode = Text(g, 10);
  p.fEXIF_GPSDOP = Number(g, 11, 0);
  p.fEXIF_GPSSpeedRef = Text(g, 12);
  p.fEXIF_GPSSpeed = Number(g, 13, 0);
  p.fEXIF_GPSTrackRef = Text(g, 14);
  p.fEXIF_GPSTrack = Number(g, 15, 0);
  p.fEXIF_GPSImgDirectionRef = Text(g, 16);
  p.fEXIF_GPSImgDirection = Number(g, 17, 0);
  p.fEXIF_GPSMapDatum = GetTiffTagString(g, 18, true);
  p.fEXIF_GPSDestLatitudeRef = Text(g, 19);
  ThreeNumbers(g, 20, p.fEXIF_GPSDestLatitudeDegrees, p.fEXIF_GPSDestLatitudeMinutes,
               p.fEXIF_GPSDestLatitudeSeconds);
  p.fEXIF_GPSDestLongitudeRef = Text(g, 21);
  ThreeNumbers(g, 22, p.fEXIF_GPSDestLongitudeDegrees, p.fEXIF_GPSDestLongitudeMinutes,
               p.fEXIF_GPSDestLongitudeSeconds);
  p.fEXIF_GPSDestBearingRef = Text(g, 23);
  p.fEXIF_GPSDestBearing = Number(g, 24, 0);
  p.fEXIF_GPSDestDistanceRef = Text(g, 25);
  p.fEXIF_GPSDestDistance = Number(g, 26, 0);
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
