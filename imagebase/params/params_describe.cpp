// Texts and values derived from the fields: the display name of the file type and the
// time one frame is shown.
#include "imagebase/registry/file_types.h"
#include "imagebase/params/params.h"
#include "imagebase/registry/registry.h"
#include "platform/core/text.h"

namespace {

// N comes from the table itself, so a table can grow with no count to keep. An index outside it
// gives an empty text: ioTIFF_UNKNOWN is 11, kTIFF holds entries 0 to 10, and the suffix is left
// out.
template <size_t N>
const char* Pick(const char* const (&names)[N], int index) {
  return (index >= 0 && size_t(index) < N) ? names[index] : "";
}

std::string FileTypeSuffix(const TIOParamsVals& p) {
  // The tables follow the order of their enumerations, and a text brings its own leading blank
  // because FileTypeStr adds no separator.
  static const char* const kTIFF[] = {" Uncompressed", " Huffman", " Group 3 Fax", " Group 3 Fax 2D",
                                      " Group 4 Fax", " LZW", " Jpeg v.5", " Jpeg", " PackBits RLE",
                                      " ZIP", " Deflate"};
  static const char* const kJPEG[] = {"", " Gray level", " YCbCr", " CMYK", " YCbCrK"};
  static const char* const kBMP[] = {" ver.1", " ver.3", " OS/2 v.1", " OS/2 v.2"};
  static const char* const kJ2000[] = {" Gray level", " RGB", " YCbCr"};
  switch (p.FileType()) {
    case ftTIFF: return Pick(kTIFF, p.TIFF_Compression());
    case ftGIF: return p.GIF_Interlaced() ? " Interlaced" : "";
    case ftPNG: return p.PNG_Interlaced() ? " Interlaced" : "";
    case ftJPEG: return Pick(kJPEG, p.JPEG_ColorSpace());
    case ftPCX: return p.PCX_Compression() == ioPCX_UNCOMPRESSED ? " Uncompressed" : "";
    case ftBMP: return Pick(kBMP, p.BMP_Version());
    case ftTGA: return p.TGA_Compressed() ? " Compressed" : " Uncompressed";
    case ftJP2:
    case ftJ2K: return Pick(kJ2000, p.J2000_ColorSpace());
    case ftCameraRAW: return " (" + p.RAW_Camera() + ")";
    default: return "";
  }
}

// Milliseconds per frame from a rate tag (frames per second), 0 when it gives none.
Integer DelayFromRate(const TPxDICOMTags& tags, Word group, Word element) {
  Integer rate = 0;
  if (!TryStrToInt(tags.GetTagString(group, element), rate) || rate <= 0) return 0;
  // 30 frames per second give 33. A rate of 3000 rounds to 0, which the caller takes as no rate
  // and goes on to the next tag.
  return Integer(Round(1000.0 / rate));
}

}  // namespace

std::string TIOParamsVals::FileTypeStr() const {
  std::string text;
  if (const TPxFileFormatInfo* info = FindFormatByType(fFileType)) {
    // Only the first of the extensions separated by semicolons is shown: "jpg;jpeg" gives JPG.
    // Without a semicolon, find returns npos and substr takes the whole text.
    const std::string& extensions = info->Extensions;
    text = info->FullName + " (" + UpperCase(extensions.substr(0, extensions.find(';'))) + ")";
  }
  return text + FileTypeSuffix(*this);
}

Integer TIOParamsVals::ImageDelayTime() const {
  switch (fFileType) {
    // GIF counts delays in hundredths of a second, so 5 becomes 50 ms.
    case ftGIF: return fGIF_DelayTime * 10;
    case ftAVI: return Integer(Round(fAVI_FrameDelayTime));
    case ftWMV:
    case ftOtherMedia: return Integer(Round(fMEDIAFILE_FrameDelayTime));
    case ftDICOM: {
      if (Integer d = DelayFromRate(fDICOM_Tags, 0x0018, 0x0040)) return d;       // Cine Rate
      if (Integer d = DelayFromRate(fDICOM_Tags, 0x0008, 0x2144)) return d;       // Recommended Display Frame Rate
      const double frameTime = StrToFloatDef(fDICOM_Tags.GetTagString(0x0018, 0x1063), 0);  // Frame Time
      // Already in milliseconds, so nothing is inverted; the fraction is cut, 33.9 giving 33.
      return Integer(Trunc(frameTime));
    }
    default: return 0;
  }
}
