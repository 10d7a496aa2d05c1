// The state of one DICOM read: what the elements said about the image, and where its
// pixels are. One record per call, so reads of different streams may run at once.
#pragma once

#include <string>
#include <vector>

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream_reader.h"
#include "platform/pximage/bitmap.h"

struct TDICOMContext {
  TDICOMContext(TIOParamsVals& params, TProgressRec& progress, TStreamReader& in)
      : IOParams(params), Progress(progress), In(in), StreamSize(in.Size()) {}

  TIOParamsVals& IOParams;
  TProgressRec& Progress;
  TStreamReader& In;
  Int64 StreamSize;
  bool LittleEndian = true;
  std::string TransferSyntax;
  Int64 ThumbPos = -1;
  Int64 ImagePos = -1;
  Cardinal PixelDataLength = 0;  // 0xFFFFFFFF: encapsulated
  bool PixelDataInWords = false;  // OW: under big endian each word's two bytes are swapped
  Integer SamplesPerPixel = 1;
  std::string PhotometricInterpretation;  // trimmed, upper case
  Integer PlanarConfiguration = 0;
  Integer FrameCount = 1;
  Integer PixelRepresentation = 0;
  Integer Width = 0;
  Integer Height = 0;
  Integer BitsAllocated = 0;
  Integer BitsStored = 0;
  Integer BytesPerChannel = 0;
  // Palette lookup tables: as many 16-bit entries as the file holds, at most 65,536.
  std::vector<Word> RMap, GMap, BMap;
  Double WindowCenter = -1;  // -1: absent
  Double WindowWidth = -1;
  Double RescaleIntercept = 0;
  Double RescaleSlope = 1;

  // A palette entry, 0 past the end of a table shorter than its bit depth promises.
  static Word Entry(const std::vector<Word>& map, unsigned index) { return index < map.size() ? map[index] : 0; }
  // The palette colour of an 8-bit index as the container's blue-green-red bytes.
  void PaletteBgr8(unsigned index, Byte* out) const {
    out[0] = Byte(Entry(BMap, index) / 257), out[1] = Byte(Entry(GMap, index) / 257), out[2] = Byte(Entry(RMap, index) / 257);
  }
  bool IsPalette() const { return PhotometricInterpretation == "PALETTE COLOR"; }
  bool IsMonochrome1() const { return PhotometricInterpretation == "MONOCHROME1"; }
  // Sizes Bitmap for the image, or fails the read for want of memory.
  bool Allocate(TPxBitmap& bitmap, TPxPixelFormat pf) {
    if (bitmap.Allocate(Width, Height, pf)) return true;
    Progress.Fail(NoMemoryReason("DICOM", Width, Height));
    return false;
  }
  bool HasWindow() const { return WindowCenter != -1 && WindowWidth != -1; }
};

// The transfer syntaxes the reader tells apart.
namespace dicom_ts {
inline constexpr char kImplicitLE[] = "1.2.840.10008.1.2";
inline constexpr char kExplicitLE[] = "1.2.840.10008.1.2.1";
inline constexpr char kExplicitBE[] = "1.2.840.10008.1.2.2";
inline constexpr char kRle[] = "1.2.840.10008.1.2.5";
inline constexpr char kJpegBaseline[] = "1.2.840.10008.1.2.4.50";
inline constexpr char kJpegExtended[] = "1.2.840.10008.1.2.4.51";
inline constexpr char kJpegLossless[] = "1.2.840.10008.1.2.4.57";
inline constexpr char kJpegLosslessSV1[] = "1.2.840.10008.1.2.4.70";
inline constexpr char kJpeg2000Lossless[] = "1.2.840.10008.1.2.4.90";
inline constexpr char kJpeg2000[] = "1.2.840.10008.1.2.4.91";
}  // namespace dicom_ts
