// Camera RAW files. The program replaces the built-in RAW record of the registry by a
// plug-in's; while a plug-in claims the extension "RAW", these loads hand the data to it
// (or, with no claimant at all, to detection by content).
#include "codecs/more/raw/raw.h"
#include "imageio/io/file_frames.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

TPxLoadStep CameraRawLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftCameraRAW;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    DecodeCameraRaw(S, B, params, R, false);
  };
  return step;
}

// The type that reads RAW data now, or -1 while the built-in reader does.
Integer RawHandOverType() {
  const Integer type = FileTypeFromExtension("RAW");
  return type == ftCameraRAW ? -1 : type;
}

}  // namespace

void TPxImageIO::LoadFromFileRAW(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileRAW, FileName)) return;
  const Integer hand_over = RawHandOverType();
  if (hand_over < 0) return LoadFileProtocol(FileName, CameraRawLoad(Params()));
  std::unique_ptr<TPxWideFileStream> file;
  try {
    file = std::make_unique<TPxWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  } catch (...) {
    MarkFailedByCurrentException();
    SignalWorkDone();
    throw;
  }
  LoadFromStreamFormat(*file, hand_over);
  Params().SetFileName(FileName);
}

void TPxImageIO::LoadFromStreamRAW(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamRAW, Stream)) return;
  const Integer hand_over = RawHandOverType();
  if (hand_over < 0) return LoadStreamProtocol(Stream, CameraRawLoad(Params()));
  LoadFromStreamFormat(Stream, hand_over);
}

// Runs on the calling thread whatever AsyncMode says, and reports no progress of its own.
void TPxImageIO::LoadJpegFromFileCRW(const std::string& FileName) {
  if (FileName.empty()) return;
  TPxLoadStep step;
  step.FileType = ftCameraRAW;
  step.DefaultDpi = step.AutoDpi = step.ViewDpi = false;
  step.Read = [](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    ExtractCrwJpeg(B, S);
    // A file that holds no such JPEG leaves the container empty: that is no image.
    if (B.IsEmpty()) R.Abort();
  };
  LoadFileProtocol(FileName, step);
}
