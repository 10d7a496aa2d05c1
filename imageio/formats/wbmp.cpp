// Wireless bitmaps: one bit per pixel, nothing about resolution but the global default.
#include "codecs/more/wbmp/wbmp.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

TPxLoadStep WbmpLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftWBMP;
  // The pixels are not squared and no resolution is copied to the view, since the file supplies
  // none.
  step.AutoDpi = step.ViewDpi = false;
  // The parameters are captured by reference, so they must outlive the step; here the step is a
  // temporary used within one protocol call.
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    DecodeWbmp(S, B, params, R, false);
  };
  return step;
}

TPxSaveStep WbmpSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftWBMP;
  // A bitmap in another pixel format is converted to 24-bit RGB in the container itself before the
  // encoder sees it, so saving can change the caller's image.
  step.KeepFormats = {px24RGB, px1g};
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) { EncodeWbmp(S, B, params, R); };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileWBMP(const std::string& FileName) {
  // When deferred, the step is built later, on the worker that calls this method again.
  if (Deferred(&TPxImageIO::LoadFromFileWBMP, FileName)) return;
  LoadFileProtocol(FileName, WbmpLoad(Params()));
}

void TPxImageIO::LoadFromStreamWBMP(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamWBMP, Stream)) return;
  LoadStreamProtocol(Stream, WbmpLoad(Params()));
}

void TPxImageIO::SaveToFileWBMP(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileWBMP, FileName)) return;
  SaveFileProtocol(FileName, WbmpSave(Params()));
}

void TPxImageIO::SaveToStreamWBMP(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamWBMP, Stream)) return;
  SaveStreamProtocol(Stream, WbmpSave(Params()));
}
