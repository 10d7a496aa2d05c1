// Copying one parameters object into another. The copy goes through the property writers
// where the fields are linked, so the result keeps the same invariants as any other writes:
// the six image indexes end equal to the source's cursor index, the counts to its AVI frame
// count, and the resolution to the truncated EXIF resolution.
#include "imagebase/params/exif_copy.h"
#include "imagebase/params/params.h"

namespace {

// Makes dest an independent copy of source, including its absence. An existing dest object is
// refilled in place, so references handed out by the profile accessors stay valid unless source
// has none.
void AssignProfile(std::unique_ptr<TPxICC>& dest, const std::unique_ptr<TPxICC>& source) {
  if (!source) {
    dest.reset();
    return;
  }
  if (!dest) dest = std::make_unique<TPxICC>();
  dest->Assign(source.get());
}

}  // namespace

// Linked fields are written several times on the way and the last write decides, so the groups
// cannot be reordered freely: common fields first, then the format fields, then the EXIF copy,
// then the values that the EXIF copy displaced.
void TIOParamsVals::Assign(const TIOParamsVals& S) {
  // Copying onto itself would lose the palette, since FreeColorMap below empties the vector before
  // it is read.
  if (&S == this) return;
  fFileName = S.fFileName;
  fFileType = S.fFileType;
  fBitsPerSample = S.fBitsPerSample;
  fSamplesPerPixel = S.fSamplesPerPixel;
  fWidth = S.fWidth;
  fHeight = S.fHeight;
  // Also overwrites the EXIF resolution and informs the owner. The value is provisional:
  // CopyExifParams later writes the truncated EXIF resolution, so a source with 300 here and 72.5
  // in EXIF ends with 72.
  SetDpiX(S.fDpiX);
  SetDpiY(S.fDpiY);
  IsNativePixelFormat = S.IsNativePixelFormat;
  FreeColorMap();
  fColorMap = S.fColorMap;

  // A first value only; AssignFormatFields finishes by writing the cursor index into all six
  // fields. With a source GIF index of 3 and a cursor index of 0, all six end at 0.
  SetImageIndex(S.fImageIndex);
  SetImageCount(S.fImageCount);
  // Also sets the JPEG and RAW flags, so it has to come before the code that copies those. The
  // JPEG flag later overwrites this common one: common true and JPEG false in the source give
  // false for both.
  SetGetThumbnail(S.fGetThumbnail);
  fIsResource = S.fIsResource;
  // Sets the TIFF and JPEG flags too; AssignFormatFields then gives each its own source value, so
  // differing flags survive only in this order.
  SetEnableAdjustOrientation(S.fEnableAdjustOrientation);
  fOriginalWidth = S.fOriginalWidth;
  fOriginalHeight = S.fOriginalHeight;

  AssignFormatFields(S);

  fIPTC_Info.Assign(&S.fIPTC_Info);
  // The field is tested directly because ImagingAnnot() would create an empty object. When the
  // source has none, an existing one here is dropped.
  if (S.fImagingAnnot)
    ImagingAnnot().Assign(*S.fImagingAnnot);
  else
    fImagingAnnot.reset();
  AssignProfile(fInputICCProfile, S.fInputICCProfile);
  AssignProfile(fOutputICCProfile, S.fOutputICCProfile);
  AssignProfile(fDefaultICCProfile, S.fDefaultICCProfile);

  fPXM_Comments = S.fPXM_Comments;
  // With a source TIFF orientation of 1 and EXIF orientation of 6, the format fields left both at
  // 1 and this call makes both 6. It must therefore follow AssignFormatFields, or
  // SetTIFF_Orientation would overwrite the EXIF value.
  CopyExifParams(S, *this, true);
  // The EXIF copy moved the TIFF orientation along with the EXIF one; the source's own
  // TIFF value wins.
  fTIFF_Orientation = S.fTIFF_Orientation;
  // The EXIF copy serves EXIF blocks decoded as TIFF, where the description arrives in the
  // TIFF field; a copy of a whole object must keep the source's own EXIF description.
  fEXIF_ImageDescription = S.fEXIF_ImageDescription;

  AssignDocumentAndRawFields(S);
  fXMP_Info = S.fXMP_Info;
}

void TIOParamsVals::AssignFormatFields(const TIOParamsVals& S) {
  fTIFF_Compression = S.fTIFF_Compression;
  SetTIFF_ImageIndex(S.fTIFF_ImageIndex);
  fTIFF_SubIndex = S.fTIFF_SubIndex;
  fTIFF_NewSubfileType = S.fTIFF_NewSubfileType;
  fTIFF_PhotometInterpret = S.fTIFF_PhotometInterpret;
  fTIFF_PlanarConf = S.fTIFF_PlanarConf;
  fTIFF_XPos = S.fTIFF_XPos;
  fTIFF_YPos = S.fTIFF_YPos;
  fTIFF_GetTile = S.fTIFF_GetTile;
  fTIFF_DocumentName = S.fTIFF_DocumentName;
  fTIFF_ImageDescription = S.fTIFF_ImageDescription;
  fTIFF_PageName = S.fTIFF_PageName;
  fTIFF_PageNumber = S.fTIFF_PageNumber;
  fTIFF_PageCount = S.fTIFF_PageCount;
  SetTIFF_Orientation(S.fTIFF_Orientation);
  // The coders come from the source, not from the global slots, so a coder chosen for that one
  // object carries over.
  fTIFF_LZWDecompFunc = S.fTIFF_LZWDecompFunc;
  fTIFF_LZWCompFunc = S.fTIFF_LZWCompFunc;
  fTIFF_EnableAdjustOrientation = S.fTIFF_EnableAdjustOrientation;
  fTIFF_JPEGQuality = S.fTIFF_JPEGQuality;
  fTIFF_JPEGColorSpace = S.fTIFF_JPEGColorSpace;
  fTIFF_ZIPCompression = S.fTIFF_ZIPCompression;
  fTIFF_StripCount = S.fTIFF_StripCount;
  fTIFF_FillOrder = S.fTIFF_FillOrder;
  fTIFF_ByteOrder = S.fTIFF_ByteOrder;

  SetDCX_ImageIndex(S.fDCX_ImageIndex);

  fGIF_Version = S.fGIF_Version;
  SetGIF_ImageIndex(S.fGIF_ImageIndex);
  fGIF_XPos = S.fGIF_XPos;
  fGIF_YPos = S.fGIF_YPos;
  fGIF_DelayTime = S.fGIF_DelayTime;
  fGIF_FlagTranspColor = S.fGIF_FlagTranspColor;
  fGIF_TranspColor = S.fGIF_TranspColor;
  fGIF_Interlaced = S.fGIF_Interlaced;
  fGIF_WinWidth = S.fGIF_WinWidth;
  fGIF_WinHeight = S.fGIF_WinHeight;
  fGIF_Background = S.fGIF_Background;
  fGIF_Ratio = S.fGIF_Ratio;
  fGIF_Comments = S.fGIF_Comments;
  fGIF_Action = S.fGIF_Action;
  fGIF_RAWLoad = S.fGIF_RAWLoad;
  fGIF_LZWDecompFunc = S.fGIF_LZWDecompFunc;
  fGIF_LZWCompFunc = S.fGIF_LZWCompFunc;

  fJPEG_ColorSpace = S.fJPEG_ColorSpace;
  fJPEG_Quality = S.fJPEG_Quality;
  fJPEG_DCTMethod = S.fJPEG_DCTMethod;
  fJPEG_CromaSubsampling = S.fJPEG_CromaSubsampling;
  fJPEG_OptimalHuffman = S.fJPEG_OptimalHuffman;
  fJPEG_Smooth = S.fJPEG_Smooth;
  fJPEG_Progressive = S.fJPEG_Progressive;
  fJPEG_Scale = S.fJPEG_Scale;
  // Brings over a raw EXIF APP1 marker as well; the decoded EXIF fields are separate data and
  // follow in Assign.
  fJPEG_MarkerList.Assign(&S.fJPEG_MarkerList);
  fJPEG_Scale_Used = S.fJPEG_Scale_Used;
  fJPEG_EnableAdjustOrientation = S.fJPEG_EnableAdjustOrientation;
  SetJPEG_GetExifThumbnail(S.fJPEG_GetExifThumbnail);

  fJ2000_ColorSpace = S.fJ2000_ColorSpace;
  fJ2000_Rate = S.fJ2000_Rate;
  fJ2000_ScalableBy = S.fJ2000_ScalableBy;

  fPCX_Version = S.fPCX_Version;
  fPCX_Compression = S.fPCX_Compression;

  fBMP_Version = S.fBMP_Version;
  fBMP_Compression = S.fBMP_Compression;
  fBMP_HandleTransparency = S.fBMP_HandleTransparency;

  SetICO_ImageIndex(S.fICO_ImageIndex);
  fICO_Background = S.fICO_Background;
  ICO_Sizes = S.ICO_Sizes;
  ICO_BitCount = S.ICO_BitCount;
  SetCUR_ImageIndex(S.fCUR_ImageIndex);
  fCUR_XHotSpot = S.fCUR_XHotSpot;
  fCUR_YHotSpot = S.fCUR_YHotSpot;
  fCUR_Background = S.fCUR_Background;

  fPNG_Interlaced = S.fPNG_Interlaced;
  fPNG_Background = S.fPNG_Background;
  fPNG_Filter = S.fPNG_Filter;
  fPNG_Compression = S.fPNG_Compression;
  fPNG_TextKeys = S.fPNG_TextKeys;
  fPNG_TextValues = S.fPNG_TextValues;

  fDICOM_Tags.Assign(S.fDICOM_Tags);
  fDICOM_WindowCenterOffset = S.fDICOM_WindowCenterOffset;
  fDICOM_Range = S.fDICOM_Range;

  fTGA_XPos = S.fTGA_XPos;
  fTGA_YPos = S.fTGA_YPos;
  fTGA_Compressed = S.fTGA_Compressed;
  fTGA_Descriptor = S.fTGA_Descriptor;
  fTGA_Author = S.fTGA_Author;
  fTGA_Date = S.fTGA_Date;
  fTGA_ImageName = S.fTGA_ImageName;
  fTGA_Background = S.fTGA_Background;
  fTGA_AspectRatio = S.fTGA_AspectRatio;
  fTGA_Gamma = S.fTGA_Gamma;
  fTGA_GrayLevel = S.fTGA_GrayLevel;

  fPSD_LoadLayers = S.fPSD_LoadLayers;
  fPSD_ReplaceLayers = S.fPSD_ReplaceLayers;
  fPSD_HasPremultipliedAlpha = S.fPSD_HasPremultipliedAlpha;

  fHDP_ImageQuality = S.fHDP_ImageQuality;
  fHDP_Lossless = S.fHDP_Lossless;

  // Every count becomes the source's AVI frame count.
  SetAVI_FrameCount(S.fAVI_FrameCount);
  fAVI_FrameDelayTime = S.fAVI_FrameDelayTime;
}

void TIOParamsVals::AssignDocumentAndRawFields(const TIOParamsVals& S) {
  fPS_PaperWidth = S.fPS_PaperWidth;
  fPS_PaperHeight = S.fPS_PaperHeight;
  fPS_Compression = S.fPS_Compression;
  fPS_Title = S.fPS_Title;

  fPDF_PaperWidth = S.fPDF_PaperWidth;
  fPDF_PaperHeight = S.fPDF_PaperHeight;
  fPDF_Compression = S.fPDF_Compression;
  fPDF_Title = S.fPDF_Title;
  fPDF_Author = S.fPDF_Author;
  fPDF_Subject = S.fPDF_Subject;
  fPDF_Keywords = S.fPDF_Keywords;
  fPDF_Creator = S.fPDF_Creator;
  fPDF_Producer = S.fPDF_Producer;

  fRAW_HalfSize = S.fRAW_HalfSize;
  fRAW_Gamma = S.fRAW_Gamma;
  fRAW_Bright = S.fRAW_Bright;
  fRAW_RedScale = S.fRAW_RedScale;
  fRAW_BlueScale = S.fRAW_BlueScale;
  fRAW_QuickInterpolate = S.fRAW_QuickInterpolate;
  fRAW_UseAutoWB = S.fRAW_UseAutoWB;
  fRAW_UseCameraWB = S.fRAW_UseCameraWB;
  fRAW_FourColorRGB = S.fRAW_FourColorRGB;
  fRAW_Camera = S.fRAW_Camera;
  // SetGetThumbnail had already forced this flag to the common value; the direct store restores
  // the source's own without touching the common or JPEG flag.
  fRAW_GetExifThumbnail = S.fRAW_GetExifThumbnail;
  fRAW_AutoAdjustColors = S.fRAW_AutoAdjustColors;
  fRAW_ExtraParams = S.fRAW_ExtraParams;

  fBMPRAW_ChannelOrder = S.fBMPRAW_ChannelOrder;
  fBMPRAW_Planes = S.fBMPRAW_Planes;
  fBMPRAW_RowAlign = S.fBMPRAW_RowAlign;
  fBMPRAW_HeaderSize = S.fBMPRAW_HeaderSize;
  fBMPRAW_DataFormat = S.fBMPRAW_DataFormat;
}

// Takes over the encoding choices and leaves size, resolution, palette, page and frame selection,
// texts and metadata blocks as they are. Unlike Assign it makes no EXIF copy, though the
// orientation still reaches the EXIF side.
void TIOParamsVals::AssignCompressionInfo(const TIOParamsVals& S) {
  // Not just a shortcut: the orientation writer below would otherwise copy the object's own TIFF
  // value over a different EXIF value, such as the default pair of 1 and 0.
  if (&S == this) return;
  fBitsPerSample = S.fBitsPerSample;
  fSamplesPerPixel = S.fSamplesPerPixel;
  fTIFF_Compression = S.fTIFF_Compression;
  fTIFF_PhotometInterpret = S.fTIFF_PhotometInterpret;
  fTIFF_PlanarConf = S.fTIFF_PlanarConf;
  SetTIFF_Orientation(S.fTIFF_Orientation);
  fTIFF_LZWDecompFunc = S.fTIFF_LZWDecompFunc;
  fTIFF_LZWCompFunc = S.fTIFF_LZWCompFunc;
  // Only the TIFF flag moves; the common and JPEG flags keep their values because the field is
  // written directly.
  fTIFF_EnableAdjustOrientation = S.fTIFF_EnableAdjustOrientation;
  fTIFF_JPEGQuality = S.fTIFF_JPEGQuality;
  fTIFF_JPEGColorSpace = S.fTIFF_JPEGColorSpace;
  fTIFF_FillOrder = S.fTIFF_FillOrder;
  fTIFF_ZIPCompression = S.fTIFF_ZIPCompression;
  fTIFF_StripCount = S.fTIFF_StripCount;
  fGIF_Interlaced = S.fGIF_Interlaced;
  fGIF_LZWDecompFunc = S.fGIF_LZWDecompFunc;
  fGIF_LZWCompFunc = S.fGIF_LZWCompFunc;
  fJPEG_ColorSpace = S.fJPEG_ColorSpace;
  fJPEG_Quality = S.fJPEG_Quality;
  fJPEG_DCTMethod = S.fJPEG_DCTMethod;
  fJPEG_CromaSubsampling = S.fJPEG_CromaSubsampling;
  fJPEG_OptimalHuffman = S.fJPEG_OptimalHuffman;
  fJPEG_Smooth = S.fJPEG_Smooth;
  fJPEG_Progressive = S.fJPEG_Progressive;
  fJ2000_ColorSpace = S.fJ2000_ColorSpace;
  fJ2000_Rate = S.fJ2000_Rate;
  fJ2000_ScalableBy = S.fJ2000_ScalableBy;
  fPCX_Version = S.fPCX_Version;
  fPCX_Compression = S.fPCX_Compression;
  fBMP_Version = S.fBMP_Version;
  fBMP_Compression = S.fBMP_Compression;
  fBMP_HandleTransparency = S.fBMP_HandleTransparency;
  fPNG_Interlaced = S.fPNG_Interlaced;
  fPNG_Filter = S.fPNG_Filter;
  fPNG_Compression = S.fPNG_Compression;
  fTGA_Compressed = S.fTGA_Compressed;
  fTGA_GrayLevel = S.fTGA_GrayLevel;
  fPS_Compression = S.fPS_Compression;
  // Paper sizes and document texts do not affect the encoding, so only the compression is taken
  // for PostScript and PDF.
  fPDF_Compression = S.fPDF_Compression;
}
