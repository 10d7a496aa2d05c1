// One row per name: how its field reads as text and how a text is written into it. Names
// whose fields are linked write through the property writers, so the linked fields follow.
#include "imagebase/params/params_name_table.h"

#include <type_traits>
#include <unordered_map>

#include "imagebase/params/params.h"
#include "imagebase/params/params_value_text.h"
#include "platform/core/text.h"

namespace {

using P = TIOParamsVals;

// --- Readers -----------------------------------------------------------------------------
template <auto F> std::string GetInt(const P& p) { return IntToStr(p.*F); }
// The text is the enumerator's number, not its name, which is the form SetEnum reads back.
template <auto F> std::string GetEnum(const P& p) { return IntToStr(int(p.*F)); }
// Each reader takes the member pointer as a template argument, so every field gets a plain
// function of its own whose address fits TGetter without any captured state.
template <auto F> std::string GetBool(const P& p) { return BoolToParamText(p.*F); }
template <auto F> std::string GetFloat(const P& p) { return FloatToParamText(p.*F); }
// Returns a copy, so the text stays as it was read even if the field is written later.
template <auto F> std::string GetText(const P& p) { return p.*F; }
template <auto F> std::string GetRGB(const P& p) { return RGBToParamText(p.*F); }
// For values that come from an accessor method instead of a field, such as EXIF_GPSLATITUDE. The
// parentheses around p.*G are required, since a call binds tighter than the member pointer
// operator.
template <auto G> std::string GetFloatOf(const P& p) { return FloatToParamText((p.*G)()); }
// The index is a template argument because TGetter has no room for one. An indexed property
// therefore appears as several names: EXIF_WHITEPOINT0 calls the getter with 0 and
// EXIF_WHITEPOINT1 with 1.
template <auto G, Integer I> std::string GetFloatAt(const P& p) { return FloatToParamText((p.*G)(I)); }
template <auto G, Integer I> std::string GetIntAt(const P& p) { return IntToStr((p.*G)(I)); }

// --- Writers -----------------------------------------------------------------------------
template <auto F, Integer Fallback = 0>
void SetInt(P& p, std::string_view v) { p.*F = StrToIntDef(v, Fallback); }
// Hands the number to a property writer instead of storing it, so whatever that writer keeps in
// step is updated too. Text that is not a number still causes a call, with the fallback: "abc" for
// DPIX calls SetDpiX(1).
template <auto S, Integer Fallback = 0>
void SetIntVia(P& p, std::string_view v) { (p.*S)(StrToIntDef(v, Fallback)); }
// A number that names no value of the enumeration leaves the field as it was.
template <auto F, Integer Fallback = 0>
void SetEnum(P& p, std::string_view v) {
  using E = std::remove_cvref_t<decltype(p.*F)>;
  // The fallback replaces text that is not a number before the range check, so such text is not
  // ignored: with the default fallback, "abc" stores value 0, whereas "-1" parses and is then
  // rejected below.
  const Integer n = StrToIntDef(v, Fallback);
  // The upper bound is exclusive: with a count of 3 the numbers 0 to 2 are accepted. The check
  // must come before the cast, because E(n) itself does not test that n names an enumerator.
  if (n >= 0 && n < EnumCount<E>) p.*F = E(n);
}
template <auto F> void SetBool(P& p, std::string_view v) { p.*F = ParamTextToBool(v); }
// The writer counterpart of SetBool for switches whose change must pass through a method, such as
// GETTHUMBNAIL.
template <auto S> void SetBoolVia(P& p, std::string_view v) { (p.*S)(ParamTextToBool(v)); }
// There is no fallback parameter as with the integers; what malformed text yields is decided by
// ParamTextToFloat alone.
template <auto F> void SetFloat(P& p, std::string_view v) { p.*F = ParamTextToFloat(v); }
template <auto S> void SetFloatVia(P& p, std::string_view v) { (p.*S)(ParamTextToFloat(v)); }
// Builds an owning string, since the view may point into a caller's buffer that is gone after the
// call. The text is stored unchanged, and an empty text empties the field.
template <auto F> void SetText(P& p, std::string_view v) { p.*F = std::string(v); }
template <auto F> void SetRGB(P& p, std::string_view v) { p.*F = ParamTextToRGB(v); }
// The index goes first and the value second, as the indexed property writers expect. The row must
// use the same index for reader and writer, or a name would read one element and change another.
template <auto S, Integer I> void SetFloatAt(P& p, std::string_view v) { (p.*S)(I, ParamTextToFloat(v)); }
// The fallback is fixed at 0 here, so "abc" for EXIF_ISOSPEEDRATINGS0 writes 0 to element 0,
// unlike many other EXIF numbers, which fall back to -1.
template <auto S, Integer I> void SetIntAt(P& p, std::string_view v) { (p.*S)(I, StrToIntDef(v, 0)); }

// --- Names that are not one plain field --------------------------------------------------
std::string GetFileTypeStr(const P& p) { return p.FileTypeStr(); }
// The count is computed by a method and has no writer, so its row carries nullptr as setter.
std::string GetColorMapCount(const P& p) { return IntToStr(p.ColorMapCount()); }

// The names are picked by position, so their order must follow the numeric values of the
// compression field: 0 gives "UNCOMPRESSED", 5 gives "LZW" and 10 gives "DEFLATE". A new value
// needs its name at the matching place.
std::string GetTIFFCompressionStr(const P& p) {
  static const char* const kNames[] = {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D",
                                       "G4FAX", "LZW", "OLDJPEG", "JPEG",
                                       "PACKBITS", "ZIP", "DEFLATE"};
  // Unsigned on purpose of the single comparison below: a negative value would turn into a very
  // large one and fail the same upper bound test, so no separate check for less than zero is
  // needed.
  const unsigned c = p.TIFF_Compression();
  return c < std::size(kNames) ? kNames[c] : "UNKNOWN";
}

// Works by position like the compression names, with 0 as "WB" and 7 as "CIELAB". A value beyond
// the list gives an empty text here, not "UNKNOWN", so callers cannot test both names for failure
// in the same way.
std::string GetTIFFPhotometInterpretStr(const P& p) {
  static const char* const kNames[] = {"WB", "BW", "RGB", "RGBPAL", "TRANSPMASK", "CMYK", "YCBCR", "CIELAB"};
  const unsigned c = p.TIFF_PhotometInterpret();
  return c < std::size(kNames) ? kNames[c] : "";
}

// The date travels as text in the form that DateToParamText and ParamTextToDate share. The writer
// below calls SetTGA_Date only after a successful parse, so unreadable text keeps the old date.
std::string GetTGADate(const P& p) { return DateToParamText(p.TGA_Date()); }
void SetTGADate(P& p, std::string_view v) {
  TDateTime date;
  if (ParamTextToDate(v, date)) p.SetTGA_Date(date);
}

// The owner's abort flag; a parameters object without owner has none.
std::string GetAborting(const P& p) {
  // Without an owner the result is this fixed text and not a boolean, so a caller has to be ready
  // for it before converting the answer.
  return p.PxImageIO() ? BoolToParamText(p.PxImageIO()->Aborting()) : "INVALID PROPERTY";
}
// The flag lives in the owner, so this write affects the owner's operation and not a field of p.
// Without an owner the value is dropped silently.
void SetAborting(P& p, std::string_view v) {
  if (p.PxImageIO()) p.PxImageIO()->SetAborting(ParamTextToBool(v));
}

// The row macros name the field once and pass it to both reader and writer, so the two cannot
// drift apart. They expand to one brace initializer in the order Name, Get, Set, and are undefined
// right after the table to keep such short names from leaking.
#define INT(N, F) {N, GetInt<&P::F>, SetInt<&P::F>}
// FB is what gets stored when the text is not a number: "abc" for WIDTH stores 1, and for
// PS_PAPERWIDTH 595. A number that does parse is stored without a range check.
#define INT_FB(N, F, FB) {N, GetInt<&P::F>, SetInt<&P::F, FB>}
// Reads the field F directly but writes through the method S. Use it when other state depends on
// the field; a plain INT row would change the number and leave that state behind.
#define INT_VIA(N, F, S, FB) {N, GetInt<&P::F>, SetIntVia<&P::S, FB>}
// A null setter marks the name as read-only, so whoever uses an entry must test Set before calling
// it.
#define INT_RO(N, F) {N, GetInt<&P::F>, nullptr}
#define ENUM(N, F) {N, GetEnum<&P::F>, SetEnum<&P::F>}
// The fallback also goes through the range check of SetEnum, so it has to be a valid number of the
// enumeration to have an effect. For TIFF_BYTEORDER the text "abc" selects 1.
#define ENUM_FB(N, F, FB) {N, GetEnum<&P::F>, SetEnum<&P::F, FB>}
#define BOOL(N, F) {N, GetBool<&P::F>, SetBool<&P::F>}
// The field is read directly, while a write goes through S, as with ENABLEADJUSTORIENTATION.
#define BOOL_VIA(N, F, S) {N, GetBool<&P::F>, SetBoolVia<&P::S>}
#define BOOL_RO(N, F) {N, GetBool<&P::F>, nullptr}
#define FLOAT(N, F) {N, GetFloat<&P::F>, SetFloat<&P::F>}
// Reached through EXIF_FLOAT in this table; GPS latitude and longitude have handwritten rows
// because their readers are methods, not fields.
#define FLOAT_VIA(N, F, S) {N, GetFloat<&P::F>, SetFloatVia<&P::S>}
#define TEXT(N, F) {N, GetText<&P::F>, SetText<&P::F>}
// Exposes a text that names may query but not change, as FILENAME does.
#define TEXT_RO(N, F) {N, GetText<&P::F>, nullptr}
// The colour is carried as one text, and both directions use the RGB pair of helpers, so a value
// read from one name can be written to another colour name.
#define RGB(N, F) {N, GetRGB<&P::F>, SetRGB<&P::F>}
// Pastes the prefixes onto the property name, so EXIF_FNumber becomes the field fEXIF_FNumber and
// the writer SetEXIF_FNumber. It works only for properties that have both under exactly these
// names.
#define EXIF_FLOAT(N, F) FLOAT_VIA(N, f##F, Set##F)
// Same pasting for integers, with a fallback for each row: "abc" for EXIF_FLASH calls
// SetEXIF_Flash(-1), while EXIF_EXIFIMAGEWIDTH falls back to 0.
#define EXIF_INT(N, F, FB) INT_VIA(N, f##F, Set##F, FB)

// Row order does not matter for lookup, but names must be upper-case and unique. Two names may
// share a field: ORIGINALWIDTH and JPEG_ORIGINALWIDTH both reach fOriginalWidth, so a write to one
// shows in the other. When adding a row, pick a VIA form if the field has a property writer that
// updates others. The array lives as long as the program, which lets FindParamsName hand out
// pointers into it.
const TParamsNameEntry kNames[] = {
    TEXT_RO("FILENAME", fFileName),
    {"FILETYPESTR", GetFileTypeStr, nullptr},
    INT_RO("FILETYPE", fFileType),
    INT_FB("BITSPERSAMPLE", fBitsPerSample, 8),
    INT_FB("SAMPLESPERPIXEL", fSamplesPerPixel, 8),
    INT_FB("WIDTH", fWidth, 1),
    INT_FB("HEIGHT", fHeight, 1),
    INT_VIA("DPIX", fDpiX, SetDpiX, 1),
    INT_VIA("DPIY", fDpiY, SetDpiY, 1),
    {"COLORMAPCOUNT", GetColorMapCount, nullptr},
    BOOL("ISNATIVEPIXELFORMAT", IsNativePixelFormat),
    BOOL_VIA("ENABLEADJUSTORIENTATION", fEnableAdjustOrientation, SetEnableAdjustOrientation),
    {"ABORTING", GetAborting, SetAborting},

    {"TIFF_COMPRESSIONSTR", GetTIFFCompressionStr, nullptr},
    ENUM("TIFF_COMPRESSION", fTIFF_Compression),
    INT_VIA("TIFF_IMAGEINDEX", fTIFF_ImageIndex, SetTIFF_ImageIndex, 0),
    INT("TIFF_SUBINDEX", fTIFF_SubIndex),
    INT_RO("TIFF_IMAGECOUNT", fTIFF_ImageCount),
    INT("TIFF_JPEGQUALITY", fTIFF_JPEGQuality),
    INT("TIFF_ZIPCOMPRESSION", fTIFF_ZIPCompression),
    INT("TIFF_STRIPCOUNT", fTIFF_StripCount),
    {"TIFF_PHOTOMETINTEPRETSTR", GetTIFFPhotometInterpretStr, nullptr},
    ENUM("TIFF_PHOTOMETINTEPRET", fTIFF_PhotometInterpret),
    INT("TIFF_PLANARCONF", fTIFF_PlanarConf),
    INT("TIFF_NEWSUBFILETYPE", fTIFF_NewSubfileType),
    INT("TIFF_XPOS", fTIFF_XPos),
    INT("TIFF_YPOS", fTIFF_YPos),
    INT_FB("TIFF_GETTILE", fTIFF_GetTile, -1),
    TEXT("TIFF_DOCUMENTNAME", fTIFF_DocumentName),
    TEXT("TIFF_IMAGEDESCRIPTION", fTIFF_ImageDescription),
    TEXT("TIFF_PAGENAME", fTIFF_PageName),
    INT("TIFF_PAGENUMBER", fTIFF_PageNumber),
    INT("TIFF_PAGECOUNT", fTIFF_PageCount),
    ENUM("TIFF_JPEGCOLORSPACE", fTIFF_JPEGColorSpace),
    INT_FB("TIFF_FILLORDER", fTIFF_FillOrder, 1),
    INT_VIA("TIFF_ORIENTATION", fTIFF_Orientation, SetTIFF_Orientation, 1),
    BOOL("TIFF_ENABLEADJUSTORIENTATION", fTIFF_EnableAdjustOrientation),
    ENUM_FB("TIFF_BYTEORDER", fTIFF_ByteOrder, 1),

    INT_VIA("DCX_IMAGEINDEX", fDCX_ImageIndex, SetDCX_ImageIndex, 0),
    INT_VIA("AVI_FRAMECOUNT", fAVI_FrameCount, SetAVI_FrameCount, 0),
    FLOAT("AVI_FRAMEDELAYTIME", fAVI_FrameDelayTime),

    TEXT("GIF_VERSION", fGIF_Version),
    INT_VIA("GIF_IMAGEINDEX", fGIF_ImageIndex, SetGIF_ImageIndex, 0),
    INT_RO("GIF_IMAGECOUNT", fGIF_ImageCount),
    INT("GIF_XPOS", fGIF_XPos),
    INT("GIF_YPOS", fGIF_YPos),
    INT("GIF_DELAYTIME", fGIF_DelayTime),
    BOOL("GIF_TRANSPARENT", fGIF_FlagTranspColor),
    RGB("GIF_TRANSPCOLOR", fGIF_TranspColor),
    BOOL("GIF_INTERLACED", fGIF_Interlaced),
    INT("GIF_WINWIDTH", fGIF_WinWidth),
    INT("GIF_WINHEIGHT", fGIF_WinHeight),
    RGB("GIF_BACKGROUND", fGIF_Background),
    INT("GIF_RATIO", fGIF_Ratio),

    ENUM("JPEG_COLORSPACE", fJPEG_ColorSpace),
    INT("JPEG_QUALITY", fJPEG_Quality),
    ENUM("JPEG_DCTMETHOD", fJPEG_DCTMethod),
    BOOL("JPEG_OPTIMALHUFFMAN", fJPEG_OptimalHuffman),
    INT("JPEG_SMOOTH", fJPEG_Smooth),
    BOOL("JPEG_PROGRESSIVE", fJPEG_Progressive),
    INT("JPEG_SCALE_USED", fJPEG_Scale_Used),
    ENUM("JPEG_SCALE", fJPEG_Scale),
    BOOL("JPEG_ENABLEADJUSTORIENTATION", fJPEG_EnableAdjustOrientation),
    BOOL_VIA("JPEG_GETEXIFTHUMBNAIL", fJPEG_GetExifThumbnail, SetJPEG_GetExifThumbnail),
    INT("JPEG_WARNINGTOT", fJPEG_WarningTot),
    INT("JPEG_WARNINGCODE", fJPEG_WarningCode),
    INT("JPEG_ORIGINALWIDTH", fOriginalWidth),
    INT("JPEG_ORIGINALHEIGHT", fOriginalHeight),
    INT("ORIGINALWIDTH", fOriginalWidth),
    INT("ORIGINALHEIGHT", fOriginalHeight),
    ENUM_FB("JPEG_CROMASUBSAMPLING", fJPEG_CromaSubsampling, 1),

    INT("PCX_VERSION", fPCX_Version),
    ENUM("PCX_COMPRESSION", fPCX_Compression),
    ENUM("BMP_VERSION", fBMP_Version),
    ENUM("BMP_COMPRESSION", fBMP_Compression),
    BOOL("BMP_HANDLETRANSPARENCY", fBMP_HandleTransparency),
    ENUM("BMPRAW_CHANNELORDER", fBMPRAW_ChannelOrder),
    ENUM("BMPRAW_PLANES", fBMPRAW_Planes),
    INT_FB("BMPRAW_ROWALIGN", fBMPRAW_RowAlign, 8),
    INT("BMPRAW_HEADERSIZE", fBMPRAW_HeaderSize),
    ENUM("BMPRAW_DATAFORMAT", fBMPRAW_DataFormat),

    INT_VIA("ICO_IMAGEINDEX", fICO_ImageIndex, SetICO_ImageIndex, 0),
    RGB("ICO_BACKGROUND", fICO_Background),
    INT_VIA("CUR_IMAGEINDEX", fCUR_ImageIndex, SetCUR_ImageIndex, 0),
    INT("CUR_XHOTSPOT", fCUR_XHotSpot),
    INT("CUR_YHOTSPOT", fCUR_YHotSpot),
    RGB("CUR_BACKGROUND", fCUR_Background),

    BOOL("PNG_INTERLACED", fPNG_Interlaced),
    RGB("PNG_BACKGROUND", fPNG_Background),
    ENUM("PNG_FILTER", fPNG_Filter),
    INT_FB("PNG_COMPRESSION", fPNG_Compression, 1),

    BOOL("PSD_LOADLAYERS", fPSD_LoadLayers),
    BOOL("PSD_REPLACELAYERS", fPSD_ReplaceLayers),
    BOOL_RO("PSD_HASPREMULTIPLIEDALPHA", fPSD_HasPremultipliedAlpha),

    FLOAT("HDP_IMAGEQUALITY", fHDP_ImageQuality),
    BOOL("HDP_LOSSLESS", fHDP_Lossless),

    INT("TGA_XPOS", fTGA_XPos),
    INT("TGA_YPOS", fTGA_YPos),
    BOOL("TGA_COMPRESSED", fTGA_Compressed),
    TEXT("TGA_DESCRIPTOR", fTGA_Descriptor),
    TEXT("TGA_AUTHOR", fTGA_Author),
    {"TGA_DATE", GetTGADate, SetTGADate},
    TEXT("TGA_IMAGENAME", fTGA_ImageName),
    RGB("TGA_BACKGROUND", fTGA_Background),
    FLOAT("TGA_ASPECTRATIO", fTGA_AspectRatio),
    FLOAT("TGA_GAMMA", fTGA_Gamma),
    BOOL("TGA_GRAYLEVEL", fTGA_GrayLevel),

    ENUM("J2000_COLORSPACE", fJ2000_ColorSpace),
    FLOAT("J2000_RATE", fJ2000_Rate),
    ENUM("J2000_SCALABLEBY", fJ2000_ScalableBy),

    INT_FB("PS_PAPERWIDTH", fPS_PaperWidth, 595),
    INT_FB("PS_PAPERHEIGHT", fPS_PaperHeight, 842),
    ENUM("PS_COMPRESSION", fPS_Compression),
    TEXT("PS_TITLE", fPS_Title),

    INT_FB("PDF_PAPERWIDTH", fPDF_PaperWidth, 595),
    INT_FB("PDF_PAPERHEIGHT", fPDF_PaperHeight, 842),
    ENUM("PDF_COMPRESSION", fPDF_Compression),
    TEXT("PDF_TITLE", fPDF_Title),
    TEXT("PDF_AUTHOR", fPDF_Author),
    TEXT("PDF_SUBJECT", fPDF_Subject),
    TEXT("PDF_KEYWORDS", fPDF_Keywords),
    TEXT("PDF_CREATOR", fPDF_Creator),
    TEXT("PDF_PRODUCER", fPDF_Producer),

    BOOL("EXIF_HASEXIF", fEXIF_HasEXIFData),
    TEXT("EXIF_IMAGEDESCRIPTION", fEXIF_ImageDescription),
    TEXT("EXIF_MAKE", fEXIF_Make),
    TEXT("EXIF_MODEL", fEXIF_Model),
    INT_VIA("EXIF_ORIENTATION", fEXIF_Orientation, SetEXIF_Orientation, 0),
    EXIF_FLOAT("EXIF_XRESOLUTION", EXIF_XResolution),
    EXIF_FLOAT("EXIF_YRESOLUTION", EXIF_YResolution),
    INT("EXIF_RESOLUTIONUNIT", fEXIF_ResolutionUnit),
    TEXT("EXIF_SOFTWARE", fEXIF_Software),
    TEXT("EXIF_DATETIME", fEXIF_DateTime),
    TEXT("EXIF_COPYRIGHT", fEXIF_Copyright),
    EXIF_FLOAT("EXIF_EXPOSURETIME", EXIF_ExposureTime),
    EXIF_FLOAT("EXIF_FNUMBER", EXIF_FNumber),
    EXIF_INT("EXIF_EXPOSUREPROGRAM", EXIF_ExposureProgram, -1),
    TEXT("EXIF_EXIFVERSION", fEXIF_ExifVersion),
    TEXT("EXIF_DATETIMEORIGINAL", fEXIF_DateTimeOriginal),
    TEXT("EXIF_DATETIMEDIGITIZED", fEXIF_DateTimeDigitized),
    EXIF_FLOAT("EXIF_COMPRESSEDBITSPERPIXEL", EXIF_CompressedBitsPerPixel),
    EXIF_FLOAT("EXIF_SHUTTERSPEEDVALUE", EXIF_ShutterSpeedValue),
    EXIF_FLOAT("EXIF_APERTUREVALUE", EXIF_ApertureValue),
    EXIF_FLOAT("EXIF_BRIGHTNESSVALUE", EXIF_BrightnessValue),
    EXIF_FLOAT("EXIF_EXPOSUREBIASVALUE", EXIF_ExposureBiasValue),
    EXIF_FLOAT("EXIF_MAXAPERTUREVALUE", EXIF_MaxApertureValue),
    EXIF_FLOAT("EXIF_SUBJECTDISTANCE", EXIF_SubjectDistance),
    EXIF_INT("EXIF_METERINGMODE", EXIF_MeteringMode, -1),
    EXIF_INT("EXIF_LIGHTSOURCE", EXIF_LightSource, -1),
    EXIF_INT("EXIF_FLASH", EXIF_Flash, -1),
    EXIF_FLOAT("EXIF_FOCALLENGTH", EXIF_FocalLength),
    TEXT("EXIF_SUBSECTIME", fEXIF_SubsecTime),
    TEXT("EXIF_SUBSECTIMEORIGINAL", fEXIF_SubsecTimeOriginal),
    TEXT("EXIF_SUBSECTIMEDIGITIZED", fEXIF_SubsecTimeDigitized),
    TEXT("EXIF_FLASHPIXVERSION", fEXIF_FlashPixVersion),
    EXIF_INT("EXIF_COLORSPACE", EXIF_ColorSpace, -1),
    EXIF_INT("EXIF_EXIFIMAGEWIDTH", EXIF_ExifImageWidth, 0),
    EXIF_INT("EXIF_EXIFIMAGEHEIGHT", EXIF_ExifImageHeight, 0),
    TEXT("EXIF_RELATEDSOUNDFILE", fEXIF_RelatedSoundFile),
    EXIF_FLOAT("EXIF_FOCALPLANEXRESOLUTION", EXIF_FocalPlaneXResolution),
    EXIF_FLOAT("EXIF_FOCALPLANEYRESOLUTION", EXIF_FocalPlaneYResolution),
    EXIF_INT("EXIF_FOCALPLANERESOLUTIONUNIT", EXIF_FocalPlaneResolutionUnit, -1),
    EXIF_FLOAT("EXIF_EXPOSUREINDEX", EXIF_ExposureIndex),
    EXIF_INT("EXIF_SENSINGMETHOD", EXIF_SensingMethod, -1),
    EXIF_INT("EXIF_FILESOURCE", EXIF_FileSource, -1),
    EXIF_INT("EXIF_SCENETYPE", EXIF_SceneType, -1),
    TEXT("EXIF_USERCOMMENT", fEXIF_UserComment),
    TEXT("EXIF_USERCOMMENTCODE", fEXIF_UserCommentCode),
    INT_FB("EXIF_EXPOSUREMODE", fEXIF_ExposureMode, -1),
    INT_FB("EXIF_WHITEBALANCE", fEXIF_WhiteBalance, -1),
    FLOAT("EXIF_DIGITALZOOMRATIO", fEXIF_DigitalZoomRatio),
    INT_FB("EXIF_FOCALLENGTHIN35MMFILM", fEXIF_FocalLengthIn35mmFilm, -1),
    INT_FB("EXIF_SCENECAPTURETYPE", fEXIF_SceneCaptureType, -1),
    INT_FB("EXIF_GAINCONTROL", fEXIF_GainControl, -1),
    INT_FB("EXIF_CONTRAST", fEXIF_Contrast, -1),
    INT_FB("EXIF_SATURATION", fEXIF_Saturation, -1),
    INT_FB("EXIF_SHARPNESS", fEXIF_Sharpness, -1),
    INT_FB("EXIF_SUBJECTDISTANCERANGE", fEXIF_SubjectDistanceRange, -1),
    TEXT("EXIF_IMAGEUNIQUEID", fEXIF_ImageUniqueID),
    TEXT("EXIF_ARTIST", fEXIF_Artist),
    {"EXIF_ISOSPEEDRATINGS0", GetIntAt<&P::GetEXIF_ISOSpeedRatings, 0>, SetIntAt<&P::SetEXIF_ISOSpeedRatings, 0>},
    {"EXIF_ISOSPEEDRATINGS1", GetIntAt<&P::GetEXIF_ISOSpeedRatings, 1>, SetIntAt<&P::SetEXIF_ISOSpeedRatings, 1>},
    INT_FB("EXIF_XPRATING", fEXIF_XPRating, -1),
    TEXT("EXIF_XPTITLE", fEXIF_XPTitle),
    TEXT("EXIF_XPCOMMENT", fEXIF_XPComment),
    TEXT("EXIF_XPAUTHOR", fEXIF_XPAuthor),
    TEXT("EXIF_XPKEYWORDS", fEXIF_XPKeywords),
    TEXT("EXIF_XPSUBJECT", fEXIF_XPSubject),
    {"EXIF_WHITEPOINT0", GetFloatAt<&P::GetEXIF_WhitePoint, 0>, SetFloatAt<&P::SetEXIF_WhitePoint, 0>},
    {"EXIF_WHITEPOINT1", GetFloatAt<&P::GetEXIF_WhitePoint, 1>, SetFloatAt<&P::SetEXIF_WhitePoint, 1>},
    {"EXIF_YCBCRCOEFFICIENTS0", GetFloatAt<&P::GetEXIF_YCbCrCoefficients, 0>, SetFloatAt<&P::SetEXIF_YCbCrCoefficients, 0>},
    {"EXIF_YCBCRCOEFFICIENTS1", GetFloatAt<&P::GetEXIF_YCbCrCoefficients, 1>, SetFloatAt<&P::SetEXIF_YCbCrCoefficients, 1>},
    {"EXIF_YCBCRCOEFFICIENTS2", GetFloatAt<&P::GetEXIF_YCbCrCoefficients, 2>, SetFloatAt<&P::SetEXIF_YCbCrCoefficients, 2>},
    INT("EXIF_YCBCRPOSITIONING", fEXIF_YCbCrPositioning),

    TEXT("EXIF_GPSVERSIONID", fEXIF_GPSVersionID),
    {"EXIF_GPSLATITUDE", GetFloatOf<&P::EXIF_GPSLatitude>, SetFloatVia<&P::SetEXIF_GPSLatitude>},
    TEXT("EXIF_GPSLATITUDEREF", fEXIF_GPSLatitudeRef),
    FLOAT("EXIF_GPSLATITUDEDEGREES", fEXIF_GPSLatitudeDegrees),
    FLOAT("EXIF_GPSLATITUDEMINUTES", fEXIF_GPSLatitudeMinutes),
    FLOAT("EXIF_GPSLATITUDESECONDS", fEXIF_GPSLatitudeSeconds),
    {"EXIF_GPSLONGITUDE", GetFloatOf<&P::EXIF_GPSLongitude>, SetFloatVia<&P::SetEXIF_GPSLongitude>},
    TEXT("EXIF_GPSLONGITUDEREF", fEXIF_GPSLongitudeRef),
    FLOAT("EXIF_GPSLONGITUDEDEGREES", fEXIF_GPSLongitudeDegrees),
    FLOAT("EXIF_GPSLONGITUDEMINUTES", fEXIF_GPSLongitudeMinutes),
    FLOAT("EXIF_GPSLONGITUDESECONDS", fEXIF_GPSLongitudeSeconds),
    TEXT("EXIF_GPSALTITUDEREF", fEXIF_GPSAltitudeRef),
    FLOAT("EXIF_GPSALTITUDE", fEXIF_GPSAltitude),
    FLOAT("EXIF_GPSTIMESTAMPHOUR", fEXIF_GPSTimeStampHour),
    FLOAT("EXIF_GPSTIMESTAMPMINUTE", fEXIF_GPSTimeStampMinute),
    FLOAT("EXIF_GPSTIMESTAMPSECOND", fEXIF_GPSTimeStampSecond),
    TEXT("EXIF_GPSSATELLITES", fEXIF_GPSSatellites),
    TEXT("EXIF_GPSSTATUS", fEXIF_GPSStatus),
    TEXT("EXIF_GPSMEASUREMODE", fEXIF_GPSMeasureMode),
    FLOAT("EXIF_GPSDOP", fEXIF_GPSDOP),
    TEXT("EXIF_GPSSPEEDREF", fEXIF_GPSSpeedRef),
    FLOAT("EXIF_GPSSPEED", fEXIF_GPSSpeed),
    TEXT("EXIF_GPSTRACKREF", fEXIF_GPSTrackRef),
    FLOAT("EXIF_GPSTRACK", fEXIF_GPSTrack),
    TEXT("EXIF_GPSIMGDIRECTIONREF", fEXIF_GPSImgDirectionRef),
    FLOAT("EXIF_GPSIMGDIRECTION", fEXIF_GPSImgDirection),
    TEXT("EXIF_GPSMAPDATUM", fEXIF_GPSMapDatum),
    TEXT("EXIF_GPSDESTLATITUDEREF", fEXIF_GPSDestLatitudeRef),
    FLOAT("EXIF_GPSDESTLATITUDEDEGREES", fEXIF_GPSDestLatitudeDegrees),
    FLOAT("EXIF_GPSDESTLATITUDEMINUTES", fEXIF_GPSDestLatitudeMinutes),
    FLOAT("EXIF_GPSDESTLATITUDESECONDS", fEXIF_GPSDestLatitudeSeconds),
    TEXT("EXIF_GPSDESTLONGITUDEREF", fEXIF_GPSDestLongitudeRef),
    FLOAT("EXIF_GPSDESTLONGITUDEDEGREES", fEXIF_GPSDestLongitudeDegrees),
    FLOAT("EXIF_GPSDESTLONGITUDEMINUTES", fEXIF_GPSDestLongitudeMinutes),
    FLOAT("EXIF_GPSDESTLONGITUDESECONDS", fEXIF_GPSDestLongitudeSeconds),
    TEXT("EXIF_GPSDESTBEARINGREF", fEXIF_GPSDestBearingRef),
    FLOAT("EXIF_GPSDESTBEARING", fEXIF_GPSDestBearing),
    TEXT("EXIF_GPSDESTDISTANCEREF", fEXIF_GPSDestDistanceRef),
    FLOAT("EXIF_GPSDESTDISTANCE", fEXIF_GPSDestDistance),
    TEXT("EXIF_GPSDATESTAMP", fEXIF_GPSDateStamp),

    BOOL("RAW_HALFSIZE", fRAW_HalfSize),
    FLOAT("RAW_GAMMA", fRAW_Gamma),
    FLOAT("RAW_BRIGHT", fRAW_Bright),
    FLOAT("RAW_REDSCALE", fRAW_RedScale),
    FLOAT("RAW_BLUESCALE", fRAW_BlueScale),
    BOOL("RAW_QUICKINTERPOLATE", fRAW_QuickInterpolate),
    BOOL("RAW_USEAUTOWB", fRAW_UseAutoWB),
    BOOL("RAW_USECAMERAWB", fRAW_UseCameraWB),
    BOOL("RAW_FOURCOLORRGB", fRAW_FourColorRGB),
    TEXT("RAW_CAMERA", fRAW_Camera),
    BOOL("RAW_GETEXIFTHUMBNAIL", fRAW_GetExifThumbnail),
    BOOL("RAW_AUTOADJUSTCOLORS", fRAW_AutoAdjustColors),
    TEXT("RAW_EXTRAPARAMS", fRAW_ExtraParams),

    INT_VIA("MEDIAFILE_FRAMECOUNT", fMEDIAFILE_FrameCount, SetMEDIAFILE_FrameCount, 0),
    FLOAT("MEDIAFILE_FRAMEDELAYTIME", fMEDIAFILE_FrameDelayTime),
    INT_VIA("IMAGEINDEX", fImageIndex, SetImageIndex, 0),
    INT_VIA("IMAGECOUNT", fImageCount, SetImageCount, 0),
    BOOL_VIA("GETTHUMBNAIL", fGetThumbnail, SetGetThumbnail),
    BOOL("ISRESOURCE", fIsResource),
    TEXT("XMP_INFO", fXMP_Info),
};

#undef INT
#undef INT_FB
#undef INT_VIA
#undef INT_RO
#undef ENUM
#undef ENUM_FB
#undef BOOL
#undef BOOL_VIA
#undef BOOL_RO
#undef FLOAT
#undef FLOAT_VIA
#undef TEXT
#undef TEXT_RO
#undef RGB
#undef EXIF_FLOAT
#undef EXIF_INT

using TNameIndex = std::unordered_map<std::string_view, const TParamsNameEntry*>;

// The keys are views of the string literals in the table and the values point at its rows, so
// nothing is copied and the map stays valid because the table never moves.
TNameIndex BuildNameIndex() {
  TNameIndex index;
  // Asks for room for twice the number of rows, so no rehash happens while filling and the buckets
  // stay thinly occupied.
  index.reserve(std::size(kNames) * 2);
  // The loop variable has to be a reference, since the address of a by-value copy would dangle. If
  // a name occurred twice, emplace would keep the earlier row and ignore the later one without
  // notice.
  for (const TParamsNameEntry& entry : kNames) index.emplace(entry.Name, &entry);
  return index;
}

}  // namespace

// The comparison is exact, so "WIDTH" is found and "width" is not; callers convert to upper case
// first. The returned entry belongs to the table and must not be freed.
const TParamsNameEntry* FindParamsName(std::string_view name) {
  // Built on the first call and kept until the program ends. The language runs this initialization
  // once even if several threads arrive together, and afterwards the const map is only read, so
  // lookups need no lock.
  static const TNameIndex index = BuildNameIndex();
  const auto it = index.find(name);
  // A null result means the name is unknown. That differs from a found entry whose Set is null,
  // which is a known name that cannot be written.
  return it == index.end() ? nullptr : it->second;
}
