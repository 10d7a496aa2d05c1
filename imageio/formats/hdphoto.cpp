// HD Photo files and streams.
#include "codecs/more/hdphoto/hdphoto.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/hdphoto_available.h"
#include "imageio/io/image_io.h"

namespace {

TPxLoadStep HdPhotoLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftHDPhoto;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    // The test runs inside Read, so a missing component is reported through R as a failure of this
    // load rather than while the step is built. Returning here leaves the stream unread and the
    // bitmap untouched by this step.
    if (!IsWicAvailable()) return R.Fail(kHdPhotoUnavailableReason);
    // The reader's mask parameter is unnamed above because this decoder is given nowhere to put a
    // separate mask.
    DecodeHdPhoto(S, &B, params, R, false);
  };
  return step;
}

TPxSaveStep HdPhotoSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftHDPhoto;
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) {
    // The same test guards writing: when it fails, the encoder is not called and this step puts no
    // bytes into S.
    if (!IsWicAvailable()) return R.Fail(kHdPhotoUnavailableReason);
    EncodeHdPhoto(S, B, params, R);
  };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileHDP(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileHDP, FileName)) return;
  LoadFileProtocol(FileName, HdPhotoLoad(Params()));
}

void TPxImageIO::LoadFromStreamHDP(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamHDP, Stream)) return;
  LoadStreamProtocol(Stream, HdPhotoLoad(Params()));
}

void TPxImageIO::SaveToFileHDP(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileHDP, FileName)) return;
  SaveFileProtocol(FileName, HdPhotoSave(Params()));
}

void TPxImageIO::SaveToStreamHDP(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamHDP, Stream)) return;
  SaveStreamProtocol(Stream, HdPhotoSave(Params()));
}
