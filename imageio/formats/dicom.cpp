// DICOM files and streams (read only). A medical image keeps the resolution its reader
// gives it: none of the fix-ups apply.
#include "codecs/more/dicom/dicom.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

TPxLoadStep DicomLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftDICOM;
  step.DefaultDpi = step.AutoDpi = step.ViewDpi = false;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    DecodeDicom(S, params, &B, R, false);
  };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileDICOM(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileDICOM, FileName)) return;
  LoadFileProtocol(FileName, DicomLoad(Params()));
}

void TPxImageIO::LoadFromStreamDICOM(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamDICOM, Stream)) return;
  LoadStreamProtocol(Stream, DicomLoad(Params()));
}
