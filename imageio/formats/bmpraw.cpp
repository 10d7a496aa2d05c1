// Headerless pixel buffers. The data carries neither size nor pixel format, so the caller
// gives the container both before loading, and nothing about resolution is known.
#include "codecs/more/rawbuf/rawbuf.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

TPxLoadStep BmpRawLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftRawPixels;
  // One chained assignment clears all three resolution flags; a step that leaves them alone, as
  // the BMP one does, keeps their defaults.
  step.DefaultDpi = step.AutoDpi = step.ViewDpi = false;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    // B arrives with the size and pixel format the caller set, and they are the only description
    // of the data, so nothing may clear them before this call.
    DecodeBmpRaw(S, B, params, R);
  };
  return step;
}

TPxSaveStep BmpRawSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftRawPixels;
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) { EncodeBmpRaw(S, B, params, R); };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileBMPRAW(const std::string& FileName) {
  // An empty name returns before Deferred is asked, so it neither defers an operation nor reports
  // a failure from here. The stream forms have no name to test.
  if (FileName.empty()) return;
  if (Deferred(&TPxImageIO::LoadFromFileBMPRAW, FileName)) return;
  LoadFileProtocol(FileName, BmpRawLoad(Params()));
}

void TPxImageIO::LoadFromStreamBMPRAW(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamBMPRAW, Stream)) return;
  LoadStreamProtocol(Stream, BmpRawLoad(Params()));
}

void TPxImageIO::SaveToFileBMPRAW(const std::string& FileName) {
  // As in the load, an empty name is a silent no-op and no step is built.
  if (FileName.empty()) return;
  if (Deferred(&TPxImageIO::SaveToFileBMPRAW, FileName)) return;
  SaveFileProtocol(FileName, BmpRawSave(Params()));
}

void TPxImageIO::SaveToStreamBMPRAW(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamBMPRAW, Stream)) return;
  SaveStreamProtocol(Stream, BmpRawSave(Params()));
}
