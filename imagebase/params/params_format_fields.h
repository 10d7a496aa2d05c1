// The per-format option and information fields of an image's parameters: one group per
// file format, named with the format's prefix. Readers fill their group; writers take it as
// the options to write with. Enumeration values are positions, stored in one byte, and
// stored files and plug-ins rely on those numbers.
#pragma once

#include <array>
#include <string>

#include "imagebase/params/params_property.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"
#include "platform/pximage/lzw_slots.h"
#include "platform/pximage/pixel_format.h"

// Values 0 to 10 index the kTIFF texts in FileTypeSuffix, so both must keep the same order. They
// are not the codes of the TIFF Compression tag, where uncompressed is 1 and PackBits 32773, so a
// number from a file has to be converted.
enum TIOTIFFCompression : uint8_t {
  ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D, ioTIFF_G3FAX1D, ioTIFF_G3FAX2D, ioTIFF_G4FAX, ioTIFF_LZW,
  // ioTIFF_UNKNOWN has to stay last, since EnumCount is worked out from it.
  ioTIFF_OLDJPEG, ioTIFF_JPEG, ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_DEFLATE, ioTIFF_UNKNOWN
};
// The first seven values equal those of the TIFF PhotometricInterpretation tag, but CIELab is 8 in
// the file and 7 here, so a plain cast fails for it.
enum TIOTIFFPhotometInterpret : uint8_t {
  ioTIFF_WHITEISZERO, ioTIFF_BLACKISZERO, ioTIFF_RGB, ioTIFF_RGBPALETTE, ioTIFF_TRANSPMASK,
  ioTIFF_CMYK, ioTIFF_YCBCR, ioTIFF_CIELAB
};
// Little endian is 1, so the value used as a condition means "is little endian".
enum TIOByteOrder : uint8_t { ioBigEndian, ioLittleEndian };
// The positions equal the GIF disposal codes 0 to 3. The field in the file has three bits, so it
// can also hold 4 to 7, which name no value here.
enum TPxGIFAction : uint8_t { ioGIF_None, ioGIF_DontRemove, ioGIF_DrawBackground, ioGIF_RestorePrev };
// Serves both JPEG_ColorSpace and TIFF_JPEGColorSpace, and indexes kJPEG in FileTypeSuffix, where
// RGB has an empty text and so adds nothing to the type name.
enum TIOJPEGColorspace : uint8_t { ioJPEG_RGB, ioJPEG_GRAYLEV, ioJPEG_YCbCr, ioJPEG_CMYK, ioJPEG_YCbCrK };
enum TIOJPEGDctMethod : uint8_t { ioJPEG_ISLOW, ioJPEG_IFAST, ioJPEG_FLOAT };
// Not ordered by strength: ioJPEG_NONE is 2, above ioJPEG_HIGH. Compare for equality, not with <
// or >.
enum TIOJPEGCromaSubsampling : uint8_t { ioJPEG_MEDIUM, ioJPEG_HIGH, ioJPEG_NONE };
// The values are not divisors. From ioJPEG_FULLSIZE on, value v stands for 1 / 2^(v - 1):
// ioJPEG_QUARTER is 3 and means 1/4. ioJPEG_AUTOCALC, 0, lies outside that rule.
enum TIOJPEGScale : uint8_t { ioJPEG_AUTOCALC, ioJPEG_FULLSIZE, ioJPEG_HALF, ioJPEG_QUARTER, ioJPEG_EIGHTH };
// Gray is 0 and RGB 1, the reverse of TIOJPEGColorspace, so the two cannot be cast into each
// other. Indexes kJ2000, which serves both JP2 and J2K files.
enum TIOJ2000ColorSpace : uint8_t { ioJ2000_GRAYLEV, ioJ2000_RGB, ioJ2000_YCbCr };
enum TIOJ2000ScalableBy : uint8_t { ioJ2000_Rate, ioJ2000_Resolution };
// Only ioPCX_UNCOMPRESSED shows in the file type text; RLE adds nothing.
enum TIOPCXCompression : uint8_t { ioPCX_UNCOMPRESSED, ioPCX_RLE };
// Positions, not version numbers: ioBMP_BM3 is 1 and is shown as " ver.3". The order is that of
// kBMP in FileTypeSuffix.
enum TIOBMPVersion : uint8_t { ioBMP_BM, ioBMP_BM3, ioBMP_BMOS2V1, ioBMP_BMOS2V2 };
enum TIOBMPCompression : uint8_t { ioBMP_UNCOMPRESSED, ioBMP_RLE };
// The order differs from the filter type bytes of the PNG standard, where Up is 2, Average 3 and
// Paeth 4; here Paeth is 2, Up 3 and Average 4. Only None and Sub agree, so a writer must map the
// values by name.
enum TIOPNGFilter : uint8_t {
  ioPNG_FILTER_NONE, ioPNG_FILTER_SUB, ioPNG_FILTER_PAETH, ioPNG_FILTER_UP, ioPNG_FILTER_AVG,
  // Not a single filter of the standard, whose types end at 4, so it has no type byte of its own.
  ioPNG_FILTER_ALL
};
enum TPxDICOMRange : uint8_t { pxdrAdjust, pxdrSetBlackWhite };
enum TIOPSCompression : uint8_t { ioPS_RLE, ioPS_G4FAX, ioPS_G3FAX2D, ioPS_JPEG };
// Numbered apart from TIOPSCompression: PDF starts with an uncompressed value, which moves RLE
// from 0 to 1, G4 fax from 1 to 2 and JPEG from 3 to 4. Convert between the two by name.
enum TIOPDFCompression : uint8_t {
  ioPDF_UNCOMPRESSED, ioPDF_RLE, ioPDF_G4FAX, ioPDF_G3FAX2D, ioPDF_JPEG, ioPDF_LZW
};
enum TIOBMPRAWChannelOrder : uint8_t { coRGB, coBGR };
enum TIOBMPRAWPlanes : uint8_t { plInterleaved, plPlanar };
enum TIOBMPRAWDataFormat : uint8_t { dfBinary, dfTextDecimal, dfTextHex };

// How many values each enumeration has: a number read from outside (a plug-in, a stream)
// is only stored when it names one of them.
template <class E> constexpr int EnumCount = 0;
// The general template gives 0, so an enumeration without a line here would admit no number at all
// in a check of the form 0 <= v < EnumCount. This count is 12: ioTIFF_UNKNOWN, 11, is itself a
// value that may be stored.
template <> inline constexpr int EnumCount<TIOTIFFCompression> = ioTIFF_UNKNOWN + 1;
// The count is 8, so the TIFF file's own 8 for CIELab is out of range until it has been converted
// to 7.
template <> inline constexpr int EnumCount<TIOTIFFPhotometInterpret> = ioTIFF_CIELAB + 1;
template <> inline constexpr int EnumCount<TIOByteOrder> = ioLittleEndian + 1;
// With a count of 4, the GIF disposal codes 4 to 7 fall outside.
template <> inline constexpr int EnumCount<TPxGIFAction> = ioGIF_RestorePrev + 1;
template <> inline constexpr int EnumCount<TIOJPEGColorspace> = ioJPEG_YCbCrK + 1;
template <> inline constexpr int EnumCount<TIOJPEGDctMethod> = ioJPEG_FLOAT + 1;
template <> inline constexpr int EnumCount<TIOJPEGCromaSubsampling> = ioJPEG_NONE + 1;
template <> inline constexpr int EnumCount<TIOJPEGScale> = ioJPEG_EIGHTH + 1;
template <> inline constexpr int EnumCount<TIOJ2000ColorSpace> = ioJ2000_YCbCr + 1;
template <> inline constexpr int EnumCount<TIOJ2000ScalableBy> = ioJ2000_Resolution + 1;
template <> inline constexpr int EnumCount<TIOPCXCompression> = ioPCX_RLE + 1;
template <> inline constexpr int EnumCount<TIOBMPVersion> = ioBMP_BMOS2V2 + 1;
template <> inline constexpr int EnumCount<TIOBMPCompression> = ioBMP_RLE + 1;
// Gives 6, which lets ioPNG_FILTER_ALL, 5, through as well.
template <> inline constexpr int EnumCount<TIOPNGFilter> = ioPNG_FILTER_ALL + 1;
template <> inline constexpr int EnumCount<TPxDICOMRange> = pxdrSetBlackWhite + 1;
template <> inline constexpr int EnumCount<TIOPSCompression> = ioPS_JPEG + 1;
// Gives 6 against 4 for PostScript, so a number must be checked against the count of its own
// enumeration: 5 is LZW for PDF and nothing for PostScript.
template <> inline constexpr int EnumCount<TIOPDFCompression> = ioPDF_LZW + 1;
template <> inline constexpr int EnumCount<TIOBMPRAWChannelOrder> = coBGR + 1;
template <> inline constexpr int EnumCount<TIOBMPRAWPlanes> = plPlanar + 1;
// Like the counts above, this is the last name plus one. A value appended to an enumeration has to
// be named in its line too; the compiler reports nothing if it is forgotten, and the new value
// would be refused as out of range.
template <> inline constexpr int EnumCount<TIOBMPRAWDataFormat> = dfTextHex + 1;

// One icon the icon writer is asked to produce; 0 x 0 ends the list.
struct TIOICOSize {
  // The defaults form the 0 x 0 end mark, so a value-initialised TIOICOSizes is an empty list.
  Integer Width = 0;
  Integer Height = 0;
  // Compares both sides, so a test against TIOICOSize{} finds the end mark only where width and
  // height are both 0; 48 x 0 does not equal it.
  constexpr bool operator==(const TIOICOSize&) const = default;
};
using TIOICOSizes = std::array<TIOICOSize, 16>;
using TIOICOBitCount = std::array<Integer, 16>;

// The format groups. Fields marked "linked" are one value with fields of other groups or
// of the common part; their writers belong to TIOParamsVals.
class TIOFormatParams {
  // TIFF
  BW_PROPERTY(TIOTIFFCompression, TIFF_Compression)
  BW_LINKED_PROPERTY(Integer, TIFF_ImageIndex)
  BW_PROPERTY(Integer, TIFF_SubIndex)
  BW_PROPERTY(Integer, TIFF_NewSubfileType)
  BW_PROPERTY(TIOTIFFPhotometInterpret, TIFF_PhotometInterpret)
  BW_PROPERTY(Integer, TIFF_PlanarConf)
  BW_PROPERTY(Integer, TIFF_XPos)
  BW_PROPERTY(Integer, TIFF_YPos)
  BW_PROPERTY(Integer, TIFF_GetTile)
  BW_PROPERTY(std::string, TIFF_DocumentName)
  BW_PROPERTY(std::string, TIFF_ImageDescription)
  BW_PROPERTY(std::string, TIFF_PageName)
  BW_PROPERTY(Integer, TIFF_PageNumber)
  BW_PROPERTY(Integer, TIFF_PageCount)
  BW_LINKED_PROPERTY(Integer, TIFF_Orientation)
  BW_PROPERTY(TTIFFLZWDecompFunc, TIFF_LZWDecompFunc)
  BW_PROPERTY(TTIFFLZWCompFunc, TIFF_LZWCompFunc)
  BW_PROPERTY(Boolean, TIFF_EnableAdjustOrientation)
  BW_PROPERTY(Integer, TIFF_JPEGQuality)
  BW_PROPERTY(TIOJPEGColorspace, TIFF_JPEGColorSpace)
  BW_PROPERTY(Integer, TIFF_ZIPCompression)
  BW_PROPERTY(Integer, TIFF_StripCount)
  BW_LINKED_PROPERTY(Integer, TIFF_ImageCount)
  BW_PROPERTY(Integer, TIFF_FillOrder)
  BW_PROPERTY(TIOByteOrder, TIFF_ByteOrder)

  // DCX
  BW_LINKED_PROPERTY(Integer, DCX_ImageIndex)

  // GIF
  BW_PROPERTY(std::string, GIF_Version)
  BW_LINKED_PROPERTY(Integer, GIF_ImageIndex)
  BW_PROPERTY(Integer, GIF_XPos)
  BW_PROPERTY(Integer, GIF_YPos)
  BW_PROPERTY(Integer, GIF_DelayTime)
  BW_PROPERTY(Boolean, GIF_FlagTranspColor)
  BW_PROPERTY(TRGB, GIF_TranspColor)
  BW_PROPERTY(Boolean, GIF_Interlaced)
  BW_PROPERTY(Integer, GIF_WinWidth)
  BW_PROPERTY(Integer, GIF_WinHeight)
  BW_PROPERTY(TRGB, GIF_Background)
  BW_PROPERTY(Integer, GIF_Ratio)
  BW_PROPERTY(TStringList, GIF_Comments)
  BW_PROPERTY(TPxGIFAction, GIF_Action)
  BW_PROPERTY(Boolean, GIF_RAWLoad)
  BW_PROPERTY(TGIFLZWDecompFunc, GIF_LZWDecompFunc)
  BW_PROPERTY(TGIFLZWCompFunc, GIF_LZWCompFunc)
  BW_LINKED_PROPERTY(Integer, GIF_ImageCount)

  // JPEG (the marker list is an owned container of TIOParamsVals)
  BW_PROPERTY(TIOJPEGColorspace, JPEG_ColorSpace)
  BW_PROPERTY(Integer, JPEG_Quality)
  BW_PROPERTY(TIOJPEGDctMethod, JPEG_DCTMethod)
  BW_PROPERTY(TIOJPEGCromaSubsampling, JPEG_CromaSubsampling)
  BW_PROPERTY(Boolean, JPEG_OptimalHuffman)
  BW_PROPERTY(Integer, JPEG_Smooth)
  BW_PROPERTY(Boolean, JPEG_Progressive)
  BW_PROPERTY(TIOJPEGScale, JPEG_Scale)
  BW_PROPERTY(Integer, JPEG_Scale_Used)
  BW_PROPERTY(Integer, JPEG_WarningTot)
  BW_PROPERTY(Integer, JPEG_WarningCode)
  BW_PROPERTY(Boolean, JPEG_EnableAdjustOrientation)
  BW_LINKED_PROPERTY(Boolean, JPEG_GetExifThumbnail)

  // JPEG 2000
  BW_PROPERTY(TIOJ2000ColorSpace, J2000_ColorSpace)
  BW_PROPERTY(Double, J2000_Rate)
  BW_PROPERTY(TIOJ2000ScalableBy, J2000_ScalableBy)

  // PCX
  BW_PROPERTY(Integer, PCX_Version)
  BW_PROPERTY(TIOPCXCompression, PCX_Compression)

  // BMP
  BW_PROPERTY(TIOBMPVersion, BMP_Version)
  BW_PROPERTY(TIOBMPCompression, BMP_Compression)
  BW_PROPERTY(Boolean, BMP_HandleTransparency)

  // Icons and cursors
  BW_LINKED_PROPERTY(Integer, ICO_ImageIndex)
  BW_PROPERTY(TRGB, ICO_Background)
  BW_LINKED_PROPERTY(Integer, CUR_ImageIndex)
  BW_PROPERTY(Integer, CUR_XHotSpot)
  BW_PROPERTY(Integer, CUR_YHotSpot)
  BW_PROPERTY(TRGB, CUR_Background)

  // PNG
  BW_PROPERTY(Boolean, PNG_Interlaced)
  BW_PROPERTY(TRGB, PNG_Background)
  BW_PROPERTY(TIOPNGFilter, PNG_Filter)
  BW_PROPERTY(Integer, PNG_Compression)
  BW_PROPERTY(TStringList, PNG_TextKeys)
  BW_PROPERTY(TStringList, PNG_TextValues)

  // DICOM (the tag container is an owned container of TIOParamsVals)
  BW_PROPERTY(Double, DICOM_WindowCenterOffset)
  BW_PROPERTY(TPxDICOMRange, DICOM_Range)

  // TGA
  BW_PROPERTY(Integer, TGA_XPos)
  BW_PROPERTY(Integer, TGA_YPos)
  BW_PROPERTY(Boolean, TGA_Compressed)
  BW_PROPERTY(std::string, TGA_Descriptor)
  BW_PROPERTY(std::string, TGA_Author)
  BW_PROPERTY(TDateTime, TGA_Date)
  BW_PROPERTY(std::string, TGA_ImageName)
  BW_PROPERTY(TRGB, TGA_Background)
  BW_PROPERTY(Double, TGA_AspectRatio)
  BW_PROPERTY(Double, TGA_Gamma)
  BW_PROPERTY(Boolean, TGA_GrayLevel)

  // PBM/PGM/PPM
  BW_PROPERTY(TStringList, PXM_Comments)

  // Video frames: no reader of this system sets the delays.
  BW_LINKED_PROPERTY(Integer, AVI_FrameCount)
  BW_PROPERTY(Double, AVI_FrameDelayTime)
  BW_LINKED_PROPERTY(Integer, MEDIAFILE_FrameCount)
  BW_PROPERTY(Double, MEDIAFILE_FrameDelayTime)

  // PostScript
  BW_PROPERTY(Integer, PS_PaperWidth)
  BW_PROPERTY(Integer, PS_PaperHeight)
  BW_PROPERTY(TIOPSCompression, PS_Compression)
  BW_PROPERTY(std::string, PS_Title)

  // PDF
  BW_PROPERTY(Integer, PDF_PaperWidth)
  BW_PROPERTY(Integer, PDF_PaperHeight)
  BW_PROPERTY(TIOPDFCompression, PDF_Compression)
  BW_PROPERTY(std::string, PDF_Title)
  BW_PROPERTY(std::string, PDF_Author)
  BW_PROPERTY(std::string, PDF_Subject)
  BW_PROPERTY(std::string, PDF_Keywords)
  BW_PROPERTY(std::string, PDF_Creator)
  BW_PROPERTY(std::string, PDF_Producer)

  // Camera RAW
  BW_PROPERTY(Boolean, RAW_HalfSize)
  BW_PROPERTY(Double, RAW_Gamma)
  BW_PROPERTY(Double, RAW_Bright)
  BW_PROPERTY(Double, RAW_RedScale)
  BW_PROPERTY(Double, RAW_BlueScale)
  BW_PROPERTY(Boolean, RAW_QuickInterpolate)
  BW_PROPERTY(Boolean, RAW_UseAutoWB)
  BW_PROPERTY(Boolean, RAW_UseCameraWB)
  BW_PROPERTY(Boolean, RAW_FourColorRGB)
  BW_PROPERTY(std::string, RAW_Camera)
  BW_PROPERTY(Boolean, RAW_GetExifThumbnail)
  BW_PROPERTY(Boolean, RAW_AutoAdjustColors)
  BW_PROPERTY(std::string, RAW_ExtraParams)

  // Raw pixel buffer
  BW_PROPERTY(TIOBMPRAWChannelOrder, BMPRAW_ChannelOrder)
  BW_PROPERTY(TIOBMPRAWPlanes, BMPRAW_Planes)
  BW_PROPERTY(Integer, BMPRAW_RowAlign)
  BW_PROPERTY(Integer, BMPRAW_HeaderSize)
  BW_PROPERTY(TIOBMPRAWDataFormat, BMPRAW_DataFormat)

  // PSD; the reader alone sets whether the alpha is premultiplied.
  BW_PROPERTY(Boolean, PSD_LoadLayers)
  BW_PROPERTY(Boolean, PSD_ReplaceLayers)
  BW_READONLY_PROPERTY(Boolean, PSD_HasPremultipliedAlpha)

  // HD Photo
  BW_PROPERTY(Double, HDP_ImageQuality)
  BW_PROPERTY(Boolean, HDP_Lossless)

 public:
  // The icon writer's list of images to write (public fields).
  TIOICOSizes ICO_Sizes{};
  // Holds 16 entries like ICO_Sizes, and the braces start both at zero, so a new object asks for
  // no icon. When all 16 sizes are used there is no room for the 0 x 0 mark, so a loop over the
  // list must also stop at the array's end.
  TIOICOBitCount ICO_BitCount{};
};
