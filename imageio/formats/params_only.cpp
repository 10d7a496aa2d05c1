// Reading what a file says about its image (size, resolution, samples, palette, pages,
// metadata) without decoding its pixels: each reader runs in its preview mode.
#include <memory>

#include "codecs/more/bmp/bmp.h"
#include "codecs/more/dicom/dicom.h"
#include "codecs/more/hdphoto/hdphoto.h"
#include "codecs/more/ico/ico.h"
#include "codecs/more/jpeg2000/jpeg2000.h"
#include "codecs/more/pcx/pcx.h"
#include "codecs/more/pnm/pnm.h"
#include "codecs/more/raw/raw.h"
#include "codecs/more/tga/tga.h"
#include "codecs/more/wbmp/wbmp.h"
#include "codecs/photo/gif/gif.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/png/png.h"
#include "codecs/photo/psd/psd.h"
#include "codecs/photo/tiff/tiff.h"
#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "imagebase/registry/hdphoto_available.h"
#include "imagebase/registry/registry.h"
#include "imageio/io/failure_reasons.h"
#include "platform/pximage/global_settings.h"

namespace {

constexpr int kParamsBuffer = 8192;

// Runs the reader of FileType in preview mode. The readers get a container of their own:
// a reader that decodes although asked for a preview must not touch the caller's image.
void ReadParams(Integer FileType, TStream& S, TIOParamsVals& P, TProgressRec& R, bool by_file) {
  TPxBitmap B;
  std::unique_ptr<TPxMask> mask;
  Integer count = 0;
  const Integer size = Integer(S.Size());
  switch (FileType) {
    case ftTIFF: return DecodeTiff(&B, S, count, &P, R, mask, {.Preview = true, .RelativeOffsets = true, .IgnoreAlpha = true});
    case ftGIF: return DecodeGif(S, B, count, P, R, true, mask, true);
    case ftJPEG:
      DecodeJpeg(S, B, P, R, {.Preview = true, .NativePixelFormat = P.IsNativePixelFormat});
      return;
    case ftPCX: return DecodePcx(S, B, P, size, R, true);
    case ftBMP: return DecodeBmp(S, B, P, R, mask, {.BlockDim = size, .Preview = true, .IgnoreAlpha = true});
    case ftICO: return DecodeIco(S, B, P, true, R, mask, true);
    case ftCUR: return DecodeCur(S, B, P, true, R, mask, true);
    case ftPNG: return DecodePng(S, B, P, R, true);
    // Metafiles have no renderer here to tell their size.
    case ftWMF:
    case ftEMF: return R.Abort();
    case ftTGA: return DecodeTarga(S, B, P, R, true, mask, true);
    case ftPXM: return DecodePxm(S, B, P, R, true);
    case ftJP2:
    case ftJ2K: return DecodeJpeg2000(S, B, P, R, true, mask);
    case ftWBMP: return DecodeWbmp(S, B, P, R, true);
    case ftDCX: return DecodeDcx(S, B, P, R, true);
    // Reached directly: the program replaces the RAW record of the registry at start.
    case ftCameraRAW: return DecodeCameraRaw(S, B, P, R, true);
    case ftPSD: return DecodePhotoshop(S, nullptr, P, R, false, nullptr);
    case ftDICOM: return DecodeDicom(S, P, &B, R, true);
    case ftHDPhoto:
      if (!IsWicAvailable()) return R.Fail(kHdPhotoUnavailableReason);
      if (by_file) DecodeHdPhoto(S, &B, P, R, true);
      else DecodeHdPhoto(S, nullptr, P, R, false);
      return;
    default: break;
  }
  // Plug-in formats read through their record; built-in records only mark the capability,
  // so their types are left as asked.
  const TPxFileFormatInfo* entry = FindFormatByType(FileType);
  if (entry && entry->ReadFunction) entry->ReadFunction(S, B, P, R, true);
}

}  // namespace

TProgressRec TPxImageIO::MakeSilentProgressRec() {
  TProgressRec rec;
  rec.Aborting = &fAborting;
  rec.Reason = &fFailureReason;
  return rec;
}

void TPxImageIO::ParamsFromFile(const std::string& FileName) {
  try {
    ParamsFromFileFormat(FileName, DetectFileFileType(FileName, true));
  } catch (...) {
    fParams->SetFileType(0);
  }
}

void TPxImageIO::ParamsFromFileFormat(const std::string& FileName, Integer format) {
  fParams->SetFileType(format);
  try {
    fParams->ResetInfo();
    BeginOperation(true);
    TProgressRec progress = MakeSilentProgressRec();
    TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    TPxBufferedReadStream buffered(file, kParamsBuffer, PxGlobalSettings().UseRelativeStreams);
    ClearAbortingUnlessCancelled();
    if (!Aborting()) ReadParams(format, buffered, *fParams, progress, true);
  } catch (...) {
    MarkFailedByCurrentException();
  }
  if (Aborting()) fParams->SetFileType(0);
  fParams->SetFileName(FileName);
  SignalWorkDone();
}

void TPxImageIO::ParamsFromStream(TStream& Stream) {
  try {
    ParamsFromStreamFormat(Stream, DetectStreamFileType(Stream));
  } catch (...) {
    fParams->SetFileType(0);
  }
}

void TPxImageIO::ParamsFromStreamFormat(TStream& Stream, Integer format) {
  TPxBufferedReadStream buffered(Stream, kParamsBuffer, PxGlobalSettings().UseRelativeStreams);
  try {
    fParams->SetFileType(format);
    fParams->ResetInfo();
    BeginOperation(false);
    TProgressRec progress = MakeSilentProgressRec();
    if (!Aborting()) ReadParams(format, buffered, *fParams, progress, false);
  } catch (...) {
    MarkFailedByCurrentException();
  }
  if (Aborting()) fParams->SetFileType(0);
  SignalWorkDone();
}

void TPxImageIO::ParamsFromBuffer(const void* Buffer, Integer BufferSize, Integer Format) {
  // Runs on the calling thread whatever AsyncMode says, like every parameters-only read.
  if (!Buffer || BufferSize <= 0) {
    fParams->SetFileType(0);
    fFailureReason.Clear();
    MarkFailed(kNoDataReason);
    SignalWorkDone();
    return;
  }
  TPxMemStream stream(Buffer, BufferSize);
  if (Format != 0) ParamsFromStreamFormat(stream, Format);
  else ParamsFromStream(stream);
}

void TPxImageIO::AssignParams(const TPxImageIO& Source) { fParams->Assign(*Source.fParams); }

void TPxImageIO::AssignParams(const TIOParamsVals& Source) { fParams->Assign(Source); }
