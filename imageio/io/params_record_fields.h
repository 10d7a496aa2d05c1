// The fields of the parameter record after its TIFF page, in record order, each with the
// first version that has it. One list serves the writer and the reader, so the two cannot
// disagree. Values go straight into the fields: no linking rule of the parameters object
// runs while a record is read.
#pragma once

#include <type_traits>

#include "imageio/io/params_record_io.h"
#include "imageio/io/params_record_profiles.h"
#include "imagebase/params/params.h"

// The first version with the embedded TIFF page.
constexpr Integer kTiffBlockVersion = 43;

namespace params_record {

// The palette is a four-byte entry count followed by three bytes per entry. The direction is
// picked at compile time because a save passes const parameters, for which the reading branch
// would not compile.
template <class IO, class P>
void ColorMap(IO& io, P& p) {
  if constexpr (std::is_same_v<IO, TRecordReader>) {
    // Count refuses a number the rest of the record cannot hold before anything is allocated: with
    // 30 bytes left, 10 entries pass and 11 raise an error.
    const Integer n = io.Count(3, "the palette");
    std::vector<TRGB> map(static_cast<size_t>(n));
    for (TRGB& c : map) io.Rgb(0, c);
    // The old palette is dropped only once all entries have been read, so a read that throws
    // midway keeps it.
    p.FreeColorMap();
    p.fColorMap = std::move(map);
  } else {
    io.Int32(Integer(p.fColorMap.size()));
    for (const TRGB& c : p.fColorMap) io.Rgb(0, c);
  }
}

// Version 0 kept two numbers in place of the icon index, and two in place of the cursor's
// index and hot spot; they are read over and the fields start from 0.
template <class IO, class... Fields>
void FieldsOnceTwoNumbers(IO& io, Fields&... fields) {
  // From version 1 each field has its own number, in argument order, so the order at the call is
  // part of the format.
  if (io.Has(1)) {
    (io.Int32(1, fields), ...);
    return;
  }
  // Version 0 takes eight bytes here however many fields are passed. The writer puts out these two
  // zeros, and the reader overwrites them with the old numbers and drops them.
  Integer skipped[2] = {0, 0};
  io.Int32(skipped[0]);
  io.Int32(skipped[1]);
  if constexpr (std::is_same_v<IO, TRecordReader>) ((fields = 0), ...);
}

// All width and height pairs come first, then all bit counts. No count is stored, so a different
// number of entries would shift everything read after them.
template <class IO, class P>
void IconSizes(IO& io, P& p) {
  if (!io.Has(11)) return;
  for (auto& s : p.ICO_Sizes) io.Int32(11, s.Width), io.Int32(11, s.Height);
  for (auto& b : p.ICO_BitCount) io.Int32(11, b);
}

// No length is put in front of the block, so the container's load must stop exactly where its save
// ended for the next field to be found.
template <class IO, class Container>
void OwnedBlock(IO& io, Integer from, const char* what, Container& c) {
  io.Block(
      from, what, [&](TStream& s) { c.SaveToStream(s); },
      [&](TStream& s) {
        // The load function is compiled for the writer too, where the container is const; this
        // test removes the calls that would change it.
        if constexpr (!std::is_const_v<Container>) {
          // A record holds the whole container; loading adds to what is there.
          c.Clear();
          c.LoadFromStream(s);
        }
      });
}

}  // namespace params_record

// Fields carry no tags, so moving a line or changing its type breaks existing records. A new field
// may stand anywhere if it names a new version, as the version 49 flag among the GIF fields does.
// Fields a record is too old to have mostly keep the value they had before the load.
template <class IO, class P>
void VisitRecordFields(IO& io, P& p) {
  using namespace params_record;
  io.Text(0, p.fFileName);
  // Versions 0 and 1 kept the file type in one byte.
  if (io.Has(2)) io.Int32(0, p.fFileType);
  else io.Int8(0, p.fFileType);
  io.Int32(0, p.fBitsPerSample), io.Int32(0, p.fSamplesPerPixel), io.Int32(0, p.fWidth), io.Int32(0, p.fHeight);
  io.Int32(0, p.fDpiX), io.Int32(0, p.fDpiY);
  ColorMap(io, p);
  io.Int32(25, p.fImageIndex), io.Int32(25, p.fImageCount);
  io.Bool(25, p.fGetThumbnail);
  io.Bool(38, p.fEnableAdjustOrientation);
  io.Bool(44, p.fIsResource);

  // A choice is stored as one byte holding its ordinal, and the reader rejects ordinals outside
  // the enum. Reordering the values would change the meaning of saved records.
  io.Enum(0, p.fTIFF_Compression);
  io.Int32(0, p.fTIFF_ImageIndex);
  io.Enum(0, p.fTIFF_PhotometInterpret);
  io.Int32(0, p.fTIFF_PlanarConf);
  io.Int32(47, p.fTIFF_NewSubfileType);
  io.Int32(0, p.fTIFF_XPos), io.Int32(0, p.fTIFF_YPos);
  io.Text(0, p.fTIFF_DocumentName), io.Text(0, p.fTIFF_ImageDescription), io.Text(0, p.fTIFF_PageName);
  io.Int32(0, p.fTIFF_PageNumber), io.Int32(0, p.fTIFF_PageCount);
  io.Int32(4, p.fTIFF_ImageCount);
  io.Int32(6, p.fTIFF_Orientation);
  io.Int32(10, p.fTIFF_JPEGQuality);
  io.Enum(16, p.fTIFF_JPEGColorSpace);
  io.Int32(26, p.fTIFF_FillOrder);
  io.Int32(30, p.fTIFF_ZIPCompression);
  io.Int32(31, p.fTIFF_SubIndex);
  io.Enum(32, p.fTIFF_ByteOrder);
  io.Int32(40, p.fTIFF_GetTile);
  io.Int32(46, p.fTIFF_StripCount);

  io.Text(0, p.fGIF_Version);
  io.Int32(0, p.fGIF_ImageIndex), io.Int32(0, p.fGIF_XPos), io.Int32(0, p.fGIF_YPos), io.Int32(0, p.fGIF_DelayTime);
  io.Bool(0, p.fGIF_FlagTranspColor);
  io.Rgb(0, p.fGIF_TranspColor);
  io.Bool(0, p.fGIF_Interlaced);
  io.Int32(0, p.fGIF_WinWidth), io.Int32(0, p.fGIF_WinHeight);
  io.Rgb(0, p.fGIF_Background);
  io.Int32(0, p.fGIF_Ratio);
  io.Int32(4, p.fGIF_ImageCount);
  io.List(9, p.fGIF_Comments);
  io.Enum(12, p.fGIF_Action);
  io.Bool(49, p.fGIF_RAWLoad);

  io.Enum(0, p.fJPEG_ColorSpace);
  io.Int32(0, p.fJPEG_Quality);
  io.Enum(0, p.fJPEG_DCTMethod), io.Bool(0, p.fJPEG_OptimalHuffman);
  io.Int32(0, p.fJPEG_Smooth);
  io.Bool(0, p.fJPEG_Progressive);
  io.Enum(1, p.fJPEG_Scale);
  OwnedBlock(io, 4, "the JPEG markers", p.fJPEG_MarkerList);
  io.Int32(7, p.fOriginalWidth), io.Int32(7, p.fOriginalHeight);
  io.Bool(20, p.fJPEG_EnableAdjustOrientation), io.Bool(20, p.fJPEG_GetExifThumbnail);
  io.Enum(39, p.fJPEG_CromaSubsampling);
  io.Enum(8, p.fJ2000_ColorSpace);
  io.Real(8, p.fJ2000_Rate);
  io.Enum(8, p.fJ2000_ScalableBy);

  io.Int32(0, p.fPCX_Version);
  io.Enum(0, p.fPCX_Compression), io.Enum(0, p.fBMP_Version), io.Enum(0, p.fBMP_Compression);
  io.Bool(28, p.fBMP_HandleTransparency);
  FieldsOnceTwoNumbers(io, p.fICO_ImageIndex);
  io.Rgb(3, p.fICO_Background);
  IconSizes(io, p);
  // Three fields share the two old numbers: version 0 has 8 bytes here, later versions 12.
  FieldsOnceTwoNumbers(io, p.fCUR_ImageIndex, p.fCUR_XHotSpot, p.fCUR_YHotSpot);
  io.Rgb(3, p.fCUR_Background);

  io.Bool(0, p.fPNG_Interlaced);
  io.Rgb(0, p.fPNG_Background);
  io.Enum(0, p.fPNG_Filter);
  io.Int32(0, p.fPNG_Compression);
  io.List(23, p.fPNG_TextKeys), io.List(23, p.fPNG_TextValues);
  OwnedBlock(io, 37, "the DICOM tags", p.fDICOM_Tags);
  io.Real(48, p.fDICOM_WindowCenterOffset);
  io.Enum(48, p.fDICOM_Range);
  io.Bool(27, p.fPSD_LoadLayers);
  io.Bool(34, p.fPSD_ReplaceLayers);
  io.Bool(36, p.fPSD_HasPremultipliedAlpha);
  io.Real(41, p.fHDP_ImageQuality);
  io.Bool(41, p.fHDP_Lossless);

  io.Int32(3, p.fTGA_XPos), io.Int32(3, p.fTGA_YPos);
  io.Bool(3, p.fTGA_Compressed);
  io.Text(3, p.fTGA_Descriptor), io.Text(3, p.fTGA_Author);
  io.Real(3, p.fTGA_Date);
  io.Text(3, p.fTGA_ImageName);
  io.Rgb(3, p.fTGA_Background);
  io.Real(3, p.fTGA_AspectRatio), io.Real(3, p.fTGA_Gamma);
  io.Bool(3, p.fTGA_GrayLevel);
  OwnedBlock(io, 4, "the IPTC data", p.fIPTC_Info);
  io.List(5, p.fPXM_Comments);
  io.Int32(6, p.fAVI_FrameCount);
  // Versions 6 to 44 hold a whole number, so a delay of 66.7 is written to them as 66; from 45 it
  // is an eight-byte real.
  io.RealOnceInt32(6, 45, p.fAVI_FrameDelayTime);
  io.Int32(14, p.fPS_PaperWidth), io.Int32(14, p.fPS_PaperHeight);
  io.Enum(14, p.fPS_Compression);
  io.Text(14, p.fPS_Title);
  io.Int32(14, p.fPDF_PaperWidth), io.Int32(14, p.fPDF_PaperHeight);
  io.Enum(14, p.fPDF_Compression);
  io.Text(15, p.fPDF_Title), io.Text(15, p.fPDF_Author), io.Text(15, p.fPDF_Subject);
  io.Text(15, p.fPDF_Keywords), io.Text(15, p.fPDF_Creator), io.Text(15, p.fPDF_Producer);
  io.Int32(18, p.fDCX_ImageIndex);
  // The annotations' own block is empty: they travel in the TIFF page.
  RecordProfile(io, 17, p.fInputICCProfile);
  RecordProfile(io, 17, p.fOutputICCProfile);
  // Records of versions 17 to 32 have only the two profiles before this one.
  RecordProfile(io, 33, p.fDefaultICCProfile);

  io.Bool(18, p.fRAW_HalfSize);
  io.Real(18, p.fRAW_Gamma), io.Real(18, p.fRAW_Bright), io.Real(18, p.fRAW_RedScale), io.Real(18, p.fRAW_BlueScale);
  io.Bool(18, p.fRAW_QuickInterpolate), io.Bool(18, p.fRAW_UseAutoWB), io.Bool(18, p.fRAW_UseCameraWB);
  io.Bool(18, p.fRAW_FourColorRGB);
  io.Text(18, p.fRAW_Camera);
  io.Bool(18, p.fRAW_GetExifThumbnail);
  io.Bool(22, p.fRAW_AutoAdjustColors);
  io.Text(35, p.fRAW_ExtraParams);
  io.Int32(21, p.fMEDIAFILE_FrameCount);
  io.RealOnceInt32(21, 45, p.fMEDIAFILE_FrameDelayTime);
  io.Enum(23, p.fBMPRAW_ChannelOrder), io.Enum(23, p.fBMPRAW_Planes);
  io.Int32(23, p.fBMPRAW_RowAlign), io.Int32(23, p.fBMPRAW_HeaderSize);
  // The record has no end mark; reading simply stops after the last field its version has.
  io.Enum(42, p.fBMPRAW_DataFormat);
}
