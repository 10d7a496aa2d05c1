#include "codecs/photo/tiff/tiff_writer_exif.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/exif/exif_layout.h"
#include "codecs/photo/exif/exif_patch.h"
#include "codecs/photo/tiff/tiff_tags.h"

#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/metadata/tags_handler.h"
#include "imagebase/params/params.h"
#include "platform/core/text.h"

namespace {

bool AnyNot(const Double* values, size_t count, Double absent) {
  return std::any_of(values, values + count, [absent](Double v) { return v != absent; });
}

// An array of rationals that states any value; an element it does not state (read as 0/0,
// held as -1) is written as 0/0 again rather than as a value.
template <size_t N>
void AddRationalArray(TTiffTagList& l, Word tag, const std::array<Double, N>& values) {
  if (!AnyNot(values.data(), N, -1)) return;
  std::vector<Double> written(values.begin(), values.end());
  for (Double& v : written)
    if (v == -1) v = std::numeric_limits<Double>::quiet_NaN();
  l.AddTiffTagRationals(tag, written);
}

void AddMainTags(TTiffTagList& l, const TIOParamsVals& p) {
  l.AddTiffTagString(270, p.EXIF_ImageDescription());
  if (p.EXIF_XResolution() != 0) l.AddTiffTagRational(282, p.EXIF_XResolution());
  if (p.EXIF_YResolution() != 0) l.AddTiffTagRational(283, p.EXIF_YResolution());
  // Eight orientations exist; any other number (an unknown one read from a damaged file)
  // states the pixels as they stand, which is how every reader shows them.
  const Integer orientation = p.TIFF_Orientation();
  l.AddTiffTagShort(274, Word(orientation >= 1 && orientation <= 8 ? orientation : 1));
  l.AddTiffTagShort(296, 2);
  l.AddTiffTagString(305, p.EXIF_Software());
  if (p.EXIF_XPRating() >= 0) l.AddTiffTagShort(18246, Word(p.EXIF_XPRating()));
  l.AddTiffTagWideString(40091, p.EXIF_XPTitle());
  l.AddTiffTagWideString(40092, p.EXIF_XPComment());
  l.AddTiffTagWideString(40093, p.EXIF_XPAuthor());
  l.AddTiffTagWideString(40094, p.EXIF_XPKeywords());
  l.AddTiffTagWideString(40095, p.EXIF_XPSubject());
  l.AddTiffTagString(315, p.EXIF_Artist());
  l.AddTiffTagString(271, p.EXIF_Make());
  l.AddTiffTagString(272, p.EXIF_Model());
  l.AddTiffTagString(306, p.EXIF_DateTime());
  AddRationalArray(l, 318, p.fEXIF_WhitePoint);
  if (p.EXIF_YCbCrPositioning() != 0 && p.EXIF_YCbCrPositioning() != -1)
    l.AddTiffTagShort(531, Word(p.EXIF_YCbCrPositioning()));
  AddRationalArray(l, 319, p.fEXIF_PrimaryChromaticities);
  AddRationalArray(l, 529, p.fEXIF_YCbCrCoefficients);
  AddRationalArray(l, 532, p.fEXIF_ReferenceBlackWhite);
  l.AddTiffTagString(33432, p.EXIF_Copyright());
}

// The numeric EXIF tags that carry a value are listed in EXIF_Tags.
class TExifFilter {
 public:
  explicit TExifFilter(const TIOParamsVals& p) : tags_(p.EXIF_Tags()) {}
  bool Holds(Word tag) const { return std::find(tags_.begin(), tags_.end(), tag) != tags_.end(); }

 private:
  const std::vector<Word>& tags_;
};

// A version ("0230") is four UNDEFINED bytes; shorter texts are padded with "0".
void AddVersion(TTiffTagList& l, Word tag, std::string text) {
  text.resize(4, '0');
  l.AddTiffTagData(tag, ttUndefined, 4, text.data(), 4);
}

void AddUserComment(TTiffTagList& l, const TIOParamsVals& p) {
  const std::string code = p.EXIF_UserCommentCode().empty() ? kUserCommentUnicode : p.EXIF_UserCommentCode();
  const std::string& text = p.EXIF_UserComment();
  std::vector<Byte> bytes(code.begin(), code.end());
  if (!IsKnownUserCommentCode(code)) {
    // Read byte for byte under a code nobody here can read, written back the same way.
    bytes.insert(bytes.end(), text.begin(), text.end());
  } else if (text.empty()) {
    return;
  } else if (code == kUserCommentUnicode) {
    const std::u16string wide = Utf8ToUtf16(text);
    for (char16_t c : wide) bytes.push_back(Byte(c)), bytes.push_back(Byte(c >> 8));
    bytes.push_back(0), bytes.push_back(0);
  } else {
    // ASCII, JIS and undefined texts are kept as the parameters hold them, as the reader
    // takes them back; an ASCII text ends with its zero.
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (code == kUserCommentAscii) bytes.push_back(0);
  }
  l.AddTiffTagData(37510, ttUndefined, Cardinal(bytes.size()), bytes.data(), bytes.size());
}

void AddMakerNote(TTiffTagList& l, const TIOParamsVals& p) {
  TPxTagsHandler& note = const_cast<TPxTagsHandler&>(p.EXIF_MakerNote());
  if (note.Data().Size() <= 12) return;
  l.Align();
  const Cardinal pos = Cardinal(l.Stream().Position());
  const Integer written = note.WriteToStream(l.Stream());
  // A maker note too large to be written is left out.
  if (written > 0) l.Add(37500, ttUndefined, Cardinal(written), pos);
}

void AddExifDirectoryTags(TTiffTagList& l, const TIOParamsVals& p) {
  const TExifFilter f(p);
  auto rational = [&](Word tag, Double v, bool is_signed = false) {
    if (f.Holds(tag)) l.AddTiffTagRational(tag, v, is_signed);
  };
  auto short_value = [&](Word tag, Integer v) {
    if (f.Holds(tag)) l.AddTiffTagShort(tag, Word(v));
  };
  rational(33434, p.EXIF_ExposureTime());
  rational(33437, p.EXIF_FNumber());
  short_value(34850, p.EXIF_ExposureProgram());
  const auto& iso = p.fEXIF_ISOSpeedRatings;
  if (iso[1] != 0) l.AddTiffTagShorts(34855, {Word(iso[0]), Word(iso[1])});
  else if (iso[0] != 0) l.AddTiffTagShort(34855, Word(iso[0]));
  AddVersion(l, 36864, p.EXIF_ExifVersion().empty() ? "0220" : p.EXIF_ExifVersion());
  l.AddTiffTagString(36867, p.EXIF_DateTimeOriginal());
  l.AddTiffTagString(36868, p.EXIF_DateTimeDigitized());
  rational(37122, p.EXIF_CompressedBitsPerPixel());
  // Shutter speed, brightness and exposure bias are signed by definition.
  rational(37377, p.EXIF_ShutterSpeedValue(), true);
  rational(37378, p.EXIF_ApertureValue());
  rational(37379, p.EXIF_BrightnessValue(), true);
  rational(37380, p.EXIF_ExposureBiasValue(), true);
  rational(37381, p.EXIF_MaxApertureValue());
  rational(37382, p.EXIF_SubjectDistance());
  short_value(37383, p.EXIF_MeteringMode());
  short_value(37384, p.EXIF_LightSource());
  short_value(37385, p.EXIF_Flash());
  rational(37386, p.EXIF_FocalLength());
  l.AddTiffTagString(37520, p.EXIF_SubsecTime());
  l.AddTiffTagString(37521, p.EXIF_SubsecTimeOriginal());
  l.AddTiffTagString(37522, p.EXIF_SubsecTimeDigitized());
  if (!p.EXIF_FlashPixVersion().empty()) AddVersion(l, 40960, p.EXIF_FlashPixVersion());
  short_value(40961, p.EXIF_ColorSpace());
  // The pixel dimensions are LONGs: a SHORT cannot hold every width, and some readers
  // drop the SHORT form.
  if (f.Holds(40962)) l.AddTiffTagLong(40962, Cardinal(p.EXIF_ExifImageWidth()));
  if (f.Holds(40963)) l.AddTiffTagLong(40963, Cardinal(p.EXIF_ExifImageHeight()));
  l.AddTiffTagString(40964, p.EXIF_RelatedSoundFile());
  rational(41486, p.EXIF_FocalPlaneXResolution());
  rational(41487, p.EXIF_FocalPlaneYResolution());
  short_value(41488, p.EXIF_FocalPlaneResolutionUnit());
  rational(41493, p.EXIF_ExposureIndex());
  short_value(41495, p.EXIF_SensingMethod());
  if (f.Holds(41728)) l.AddTiffTagUndefinedByte(41728, Byte(p.EXIF_FileSource()));
  if (f.Holds(41729)) l.AddTiffTagUndefinedByte(41729, Byte(p.EXIF_SceneType()));
  auto short_set = [&](Word tag, Integer v) {
    if (v != -1) l.AddTiffTagShort(tag, Word(v));
  };
  short_set(41986, p.EXIF_ExposureMode());
  short_set(41987, p.EXIF_WhiteBalance());
  if (p.EXIF_DigitalZoomRatio() != -1) l.AddTiffTagRational(41988, p.EXIF_DigitalZoomRatio());
  short_set(41989, p.EXIF_FocalLengthIn35mmFilm());
  short_set(41990, p.EXIF_SceneCaptureType());
  short_set(41991, p.EXIF_GainControl());
  short_set(41992, p.EXIF_Contrast());
  short_set(41993, p.EXIF_Saturation());
  short_set(41994, p.EXIF_Sharpness());
  short_set(41996, p.EXIF_SubjectDistanceRange());
  l.AddTiffTagString(42016, p.EXIF_ImageUniqueID());
  AddUserComment(l, p);
  AddMakerNote(l, p);
}

// "2.2" gives the bytes 2, 2, 0, 0: a GPS version is always four bytes.
std::string GpsVersionBytes(const std::string& text) {
  std::string bytes;
  size_t start = 0;
  while (start <= text.size()) {
    size_t dot = text.find('.', start);
    if (dot == std::string::npos) dot = text.size();
    Integer v = 0;
    if (!TryStrToInt(std::string_view(text).substr(start, dot - start), v)) v = 0;
    bytes.push_back(char(Byte(v)));
    start = dot + 1;
  }
  bytes.resize(4, '\0');
  return bytes;
}

void AddGpsDirectoryTags(TTiffTagList& l, const TIOParamsVals& p) {
  // Each tag stands only where the photo states it: a zero written for an absent number
  // reads as a real value (the equator, sea level, midnight, a standstill), and a reference
  // states no value beside it.
  const auto stated = [&p](Word tag) { return p.EXIF_GPSTagStated(tag); };
  // A reference is a one-letter ASCII text with its terminating zero (readers insist on
  // the count of 2).
  auto ref = [&](Word tag, const std::string& v) {
    if (!stated(tag)) return;
    const std::string text = v + '\0';
    l.AddTiffTagData(tag, ttAscii, Cardinal(text.size()), text.data(), text.size());
  };
  auto three = [&](Word tag, Double a, Double b, Double c) {
    if (stated(tag)) l.AddTiffTagRationals(tag, {a, b, c});
  };
  auto number = [&](Word tag, Double v) {
    if (stated(tag)) l.AddTiffTagRational(tag, v);
  };
  // Many cameras write no version; none is made up for them.
  if (stated(0)) l.AddTiffTagMiniBytes(0, GpsVersionBytes(p.EXIF_GPSVersionID()));
  ref(1, p.EXIF_GPSLatitudeRef());
  three(2, p.EXIF_GPSLatitudeDegrees(), p.EXIF_GPSLatitudeMinutes(), p.EXIF_GPSLatitudeSeconds());
  ref(3, p.EXIF_GPSLongitudeRef());
  three(4, p.EXIF_GPSLongitudeDegrees(), p.EXIF_GPSLongitudeMinutes(), p.EXIF_GPSLongitudeSeconds());
  if (stated(5)) l.AddTiffTagByte(5, Byte(StrToIntDef(p.EXIF_GPSAltitudeRef(), 0)));
  number(6, p.EXIF_GPSAltitude());
  three(7, p.EXIF_GPSTimeStampHour(), p.EXIF_GPSTimeStampMinute(), p.EXIF_GPSTimeStampSecond());
  l.AddTiffTagString(8, p.EXIF_GPSSatellites());
  ref(9, p.EXIF_GPSStatus());
  ref(10, p.EXIF_GPSMeasureMode());
  number(11, p.EXIF_GPSDOP());
  ref(12, p.EXIF_GPSSpeedRef());
  number(13, p.EXIF_GPSSpeed());
  ref(14, p.EXIF_GPSTrackRef());
  number(15, p.EXIF_GPSTrack());
  ref(16, p.EXIF_GPSImgDirectionRef());
  number(17, p.EXIF_GPSImgDirection());
  l.AddTiffTagString(18, p.EXIF_GPSMapDatum());
  ref(19, p.EXIF_GPSDestLatitudeRef());
  three(20, p.EXIF_GPSDestLatitudeDegrees(), p.EXIF_GPSDestLatitudeMinutes(), p.EXIF_GPSDestLatitudeSeconds());
  ref(21, p.EXIF_GPSDestLongitudeRef());
  three(22, p.EXIF_GPSDestLongitudeDegrees(), p.EXIF_GPSDestLongitudeMinutes(), p.EXIF_GPSDestLongitudeSeconds());
  ref(23, p.EXIF_GPSDestBearingRef());
  number(24, p.EXIF_GPSDestBearing());
  ref(25, p.EXIF_GPSDestDistanceRef());
  number(26, p.EXIF_GPSDestDistance());
  l.AddTiffTagString(29, p.EXIF_GPSDateStamp());
}

// A page written from the start of the stream can hold the block the fields were read
// from at the very offsets it had: the block's bytes follow the header, so every offset in
// it, the maker note's own among them, stays right, and the page's directory takes the
// block's main tags. A big-endian block is turned to the writer's byte order first. The
// block is read soundly (ReadExifLayout) before anything is written; one that cannot be
// carried leaves the page to the fields.
bool CarrySourceBlock(TTiffTagList& List, TIOParamsVals& IOParams) {
  if (IOParams.EXIF_SourceBlock().empty() || List.Stream().Position() != 8) return false;
  TExifBlockBytes block;
  if (!block.Open(PatchExifBlock(IOParams, nullptr))) return false;
  TExifLayout layout = ReadExifLayout(block);
  if (!layout.Main) return false;
  if (!block.TurnLittleEndian(layout.All())) return false;
  const TExifDirectory& main = *layout.Main;
  List.WriteData(block.Bytes().data() + 8, block.Bytes().size() - 8);
  // A TIFF page states its resolution, which a camera's block need not; the unit goes with
  // the pair, whichever states it.
  const bool resolution = main.Find(282) && main.Find(283);
  for (const TExifEntry& e : main.Entries) {
    if (IsTiffPageTag(e.Tag) || (!resolution && (e.Tag == 282 || e.Tag == 283 || e.Tag == 296))) continue;
    List.Add(e.Tag, e.Type, e.Count, block.FieldNumber(e));
  }
  if (!resolution) {
    List.AddTiffTagRational(282, IOParams.DpiX());
    List.AddTiffTagRational(283, IOParams.DpiY());
  }
  // Without a unit the resolution is per inch, as EXIF has it; the page says so.
  if (!resolution || !main.Find(296)) List.AddTiffTagShort(296, 2);
  return true;
}

}  // namespace

void WriteTiffExifTags(TTiffTagList& List, TIOParamsVals& IOParams, bool WholePage) {
  if (WholePage && CarrySourceBlock(List, IOParams)) return;
  AddMainTags(List, IOParams);

  TTiffTagList exif(List.Stream(), List.Progress());
  AddExifDirectoryTags(exif, IOParams);
  List.AddTiffTagLong(34665, exif.WriteDirectory(0));

  // The directory stands wherever the photo states any GPS tag, with or without a version.
  TTiffTagList gps(List.Stream(), List.Progress());
  AddGpsDirectoryTags(gps, IOParams);
  if (!gps.Tags().empty()) List.AddTiffTagLong(34853, gps.WriteDirectory(0));
}
