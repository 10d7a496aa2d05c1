// Defaults and resets. The order of the steps matters where two of them touch one value:
// the TIFF defaults set the shared orientation to 1, and the EXIF reset that follows puts
// the EXIF side back to 0 while the TIFF side keeps 1.
#include "imagebase/metadata/app_segments.h"
#include "imagebase/setup/image_io_unit.h"
#include "imagebase/params/params.h"
#include "platform/core/datetime.h"
#include "platform/pximage/global_settings.h"

namespace {

constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kWhite{255, 255, 255};

}  // namespace

// Without an owner the size and resolution keep their values; with one, the size comes from its
// bitmap, if it has one, and the resolution from the global settings.
void TIOParamsVals::SetDefaultParams() {
  // Defaults copy the coders from their global slots: the layer must be set up first.
  EnsureImageIOUnit();
  FreeColorMap();
  fFileName.clear();
  fFileType = 0;
  fBitsPerSample = 8;
  fSamplesPerPixel = 3;
  IsNativePixelFormat = false;

  if (fPxImageIO) {
    if (const TPxBitmap* bitmap = fPxImageIO->ParamsOwnerBitmap()) {
      fWidth = bitmap->Width();
      fHeight = bitmap->Height();
    }
    // Goes through the writer, so resetting an attached object also reports the default resolution
    // to its owner.
    SetDpiX(PxGlobalSettings().DefaultDPIX);
    SetDpiY(PxGlobalSettings().DefaultDPIY);
  }

  // The common values are stored alone here; the format defaults below call the linked writers
  // with the same zeros, which brings the per-format indexes and counts into line.
  fImageIndex = 0;
  fImageCount = 0;
  fGetThumbnail = false;
  fIsResource = false;
  fEnableAdjustOrientation = false;

  SetGIFDefaults();
  SetTIFFDefaults();
  SetJPEGDefaults();
  SetOtherFormatDefaults();

  fIPTC_Info.Clear();
  fPXM_Comments.Clear();
  ResetEXIF();
  // The EXIF reset cleared the EXIF resolution that the default resolution had set; a
  // fresh object with an owner keeps the two in step, as every later write does.
  if (fPxImageIO) {
    // Stored directly, since fDpiX already holds this value and SetEXIF_XResolution would report
    // it to the owner a second time.
    fEXIF_XResolution = fDpiX;
    fEXIF_YResolution = fDpiY;
  }

  SetDocumentAndRawDefaults();
  // The annotations and the three profiles are destroyed, not emptied, so references obtained from
  // their accessors before the reset are no longer valid; the next accessor call creates a new
  // object.
  fImagingAnnot.reset();
  fInputICCProfile.reset();
  fOutputICCProfile.reset();
  fDefaultICCProfile.reset();
  fXMP_Info.clear();
}

void TIOParamsVals::SetGIFDefaults() {
  const TPxGlobalSettings& global = PxGlobalSettings();
  fGIF_Version = "GIF89a";
  SetGIF_ImageIndex(0);
  fGIF_XPos = 0;
  fGIF_YPos = 0;
  fGIF_DelayTime = 0;
  fGIF_FlagTranspColor = false;
  fGIF_TranspColor = kBlack;
  fGIF_Interlaced = false;
  fGIF_WinWidth = 0;
  fGIF_WinHeight = 0;
  fGIF_Background = kBlack;
  fGIF_Ratio = 0;
  fGIF_Comments.Clear();
  fGIF_Action = ioGIF_DrawBackground;
  fGIF_RAWLoad = false;
  // Taken at the time of the reset: a later change of the global slot reaches this object only
  // when the defaults run again.
  fGIF_LZWDecompFunc = global.DefGIF_LZWDECOMPFUNC;
  fGIF_LZWCompFunc = global.DefGIF_LZWCOMPFUNC;
  SetGIF_ImageCount(0);
}

void TIOParamsVals::SetTIFFDefaults() {
  const TPxGlobalSettings& global = PxGlobalSettings();
  fTIFF_Compression = ioTIFF_UNCOMPRESSED;
  SetTIFF_ImageIndex(0);
  fTIFF_SubIndex = -1;
  fTIFF_NewSubfileType = 0;
  fTIFF_PhotometInterpret = ioTIFF_RGB;
  fTIFF_PlanarConf = 1;
  fTIFF_XPos = 0;
  fTIFF_YPos = 0;
  fTIFF_GetTile = -1;
  fTIFF_DocumentName.clear();
  fTIFF_ImageDescription.clear();
  fTIFF_PageName.clear();
  fTIFF_PageNumber = -1;
  fTIFF_PageCount = -1;
  SetTIFF_Orientation(1);
  fTIFF_LZWDecompFunc = global.DefTIFF_LZWDECOMPFUNC;
  fTIFF_LZWCompFunc = global.DefTIFF_LZWCOMPFUNC;
  fTIFF_EnableAdjustOrientation = false;
  fTIFF_JPEGQuality = 80;
  fTIFF_JPEGColorSpace = ioJPEG_YCbCr;
  fTIFF_ZIPCompression = 1;
  fTIFF_StripCount = 0;
  fTIFF_FillOrder = 1;
  fTIFF_ByteOrder = ioLittleEndian;
}

void TIOParamsVals::SetJPEGDefaults() {
  fJPEG_ColorSpace = ioJPEG_YCbCr;
  fJPEG_Quality = 80;
  fJPEG_DCTMethod = ioJPEG_ISLOW;
  fJPEG_CromaSubsampling = ioJPEG_HIGH;
  fJPEG_OptimalHuffman = false;
  fJPEG_Smooth = 0;
  fJPEG_Progressive = false;
  fJPEG_Scale = ioJPEG_FULLSIZE;
  // Emptied before ResetEXIF runs, so its search for an EXIF marker finds nothing to do during a
  // full reset.
  fJPEG_MarkerList.Clear();
  fJPEG_Scale_Used = 1;
  fJPEG_EnableAdjustOrientation = false;
  // Clears the common flag as well; the RAW flag is not linked to this writer and gets its own
  // reset in SetDocumentAndRawDefaults.
  SetJPEG_GetExifThumbnail(false);
  fOriginalWidth = 0;
  fOriginalHeight = 0;
}

void TIOParamsVals::SetOtherFormatDefaults() {
  fJ2000_ColorSpace = ioJ2000_RGB;
  fJ2000_Rate = 0.07;
  fJ2000_ScalableBy = ioJ2000_Rate;

  fBMP_Version = ioBMP_BM3;
  fBMP_Compression = ioBMP_UNCOMPRESSED;
  fBMP_HandleTransparency = false;

  fPCX_Version = 5;
  fPCX_Compression = ioPCX_RLE;

  SetICO_ImageIndex(0);
  fICO_Background = kWhite;
  // All entries are blanked first because earlier use may have filled more than one; entry 0 of
  // both arrays then describes a single 64 x 64 icon with 8 bits.
  ICO_Sizes.fill(TIOICOSize{});
  ICO_BitCount.fill(0);
  ICO_Sizes[0] = TIOICOSize{64, 64};
  ICO_BitCount[0] = 8;

  SetCUR_ImageIndex(0);
  fCUR_XHotSpot = 0;
  fCUR_YHotSpot = 0;
  fCUR_Background = kWhite;

  fPNG_Interlaced = false;
  fPNG_Background = kBlack;
  fPNG_Filter = ioPNG_FILTER_NONE;
  fPNG_Compression = 5;
  fPNG_TextKeys.Clear();
  fPNG_TextValues.Clear();

  fDICOM_Tags.Clear();
  fDICOM_WindowCenterOffset = 0;
  fDICOM_Range = pxdrAdjust;

  fPSD_LoadLayers = false;
  fPSD_ReplaceLayers = true;
  fPSD_HasPremultipliedAlpha = false;

  fHDP_ImageQuality = 0.9;
  fHDP_Lossless = false;

  fTGA_XPos = 0;
  fTGA_YPos = 0;
  fTGA_Compressed = true;
  fTGA_Descriptor.clear();
  fTGA_Author.clear();
  // The default is the current day, so it depends on when the object was created or last reset.
  fTGA_Date = Date();
  fTGA_ImageName.clear();
  fTGA_Background = kBlack;
  fTGA_AspectRatio = 1.0;
  fTGA_Gamma = 2.2;
  fTGA_GrayLevel = false;

  SetAVI_FrameCount(0);
  fAVI_FrameDelayTime = 0;
}

void TIOParamsVals::SetDocumentAndRawDefaults() {
  fPS_PaperWidth = 595;
  fPS_PaperHeight = 842;
  fPS_Compression = ioPS_G4FAX;
  fPS_Title = "No Title";

  fPDF_PaperWidth = 595;
  fPDF_PaperHeight = 842;
  fPDF_Compression = ioPDF_G4FAX;
  for (std::string* text : {&fPDF_Title, &fPDF_Author, &fPDF_Subject, &fPDF_Keywords,
                            &fPDF_Creator, &fPDF_Producer})
    text->clear();

  fRAW_HalfSize = false;
  fRAW_Gamma = 0.6;
  fRAW_Bright = 1.0;
  fRAW_RedScale = 1.0;
  fRAW_BlueScale = 1.0;
  fRAW_QuickInterpolate = true;
  fRAW_UseAutoWB = false;
  fRAW_UseCameraWB = false;
  fRAW_FourColorRGB = false;
  fRAW_Camera.clear();
  fRAW_GetExifThumbnail = false;
  fRAW_AutoAdjustColors = false;
  fRAW_ExtraParams.clear();

  fBMPRAW_ChannelOrder = coRGB;
  fBMPRAW_Planes = plInterleaved;
  fBMPRAW_RowAlign = 8;
  fBMPRAW_HeaderSize = 0;
  fBMPRAW_DataFormat = dfBinary;
}

// Drops the raw block along with the decoded fields. With an XMP APP1, an EXIF APP1 and a comment
// marker in the list, index 0 fails the payload test, index 1 is deleted and the other two remain.
void TIOParamsVals::ResetEXIF() {
  ResetEXIFFields();
  // Only the EXIF block goes; an XMP packet, also an APP1, stays.
  for (Integer i = 0; i < fJPEG_MarkerList.Count(); ++i) {
    if (fJPEG_MarkerList.GetMarkerType(i) == JPEG_APP1 &&
        IsExifPayload(fJPEG_MarkerList.GetMarkerData(i), size_t(fJPEG_MarkerList.GetMarkerLength(i)))) {
      // Deletion changes the count and positions the loop relies on, so it ends right after the
      // first match.
      fJPEG_MarkerList.DeleteMarker(i);
      break;
    }
  }
}

// Leaves size, resolution, file type and palette alone, as well as the decoding and encoding
// options.
void TIOParamsVals::ResetInfo() {
  fIPTC_Info.Clear();
  fImagingAnnot.reset();
  fJPEG_MarkerList.Clear();
  ResetEXIF();
  fGIF_Comments.Clear();
  fDICOM_Tags.Clear();
  fPNG_TextKeys.Clear();
  fPNG_TextValues.Clear();
  for (std::string* text : {&fTIFF_DocumentName, &fTIFF_ImageDescription, &fTIFF_PageName,
                            &fTGA_Descriptor, &fTGA_Author, &fTGA_ImageName})
    text->clear();
  fPXM_Comments.Clear();
  fXMP_Info.clear();
  // Only the input profile is treated as belonging to the image; the output and default profiles
  // stay, like the other options.
  fInputICCProfile.reset();
}
