// PBM, PGM and PPM files and streams.
#include "codecs/more/pnm/pnm.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

// The reader holds params by reference, so the object's parameters must outlive the step.
TPxLoadStep PxmLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftPXM;
  // The resolution is not handed to the view, whether the load is from a file or a stream.
  step.ViewDpi = false;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    // False asks for the pixels too; the parameters-only read passes true here.
    DecodePxm(S, B, params, R, false);
  };
  return step;
}

// A file keeps 16 bits per sample; a stream gets 8.
TPxSaveStep PxmSave(TIOParamsVals& params, bool to_file) {
  TPxSaveStep step;
  step.FileType = ftPXM;
  // The writer below is the same for both targets, so this set alone makes the difference: px48RGB
  // is in a file's set and missing from a stream's.
  step.KeepFormats = to_file ? TSet<TPxPixelFormat>{px24RGB, px1g, px48RGB} : TSet<TPxPixelFormat>{px24RGB, px1g};
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) { EncodePxm(S, B, params, R); };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFilePXM(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFilePXM, FileName)) return;
  LoadFileProtocol(FileName, PxmLoad(Params()));
}

void TPxImageIO::LoadFromStreamPXM(TStream& Stream) {
  // When Deferred answers true, this call returns without reading the stream itself.
  if (Deferred(&TPxImageIO::LoadFromStreamPXM, Stream)) return;
  LoadStreamProtocol(Stream, PxmLoad(Params()));
}

void TPxImageIO::SaveToFilePXM(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFilePXM, FileName)) return;
  SaveFileProtocol(FileName, PxmSave(Params(), true));
}

void TPxImageIO::SaveToStreamPXM(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamPXM, Stream)) return;
  SaveStreamProtocol(Stream, PxmSave(Params(), false));
}
