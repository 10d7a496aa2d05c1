// JPEG files and streams. Saves first bring the marker list in line with the parameters,
// so that edited IPTC, EXIF and XMP data and the resolution reach the file.
#include "codecs/photo/jpeg/jpeg.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "imageio/formats/jpeg_marker_rebuild.h"
#include "imageio/io/stream_frame.h"

namespace {

// Files are read through a large buffer: the decoder asks for many small pieces.
constexpr int kJpegFileBuffer = 65536;

TPxLoadStep JpegLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftJPEG;
  step.FileBufferSize = kJpegFileBuffer;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    DecodeJpeg(S, B, params, R, {.NativePixelFormat = params.IsNativePixelFormat});
  };
  return step;
}

TPxSaveStep JpegSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftJPEG;
  step.KeepFormats = {px24RGB, px1g};
  step.BeforeWrite = [&params] { RebuildJpegMarkers(params); };
  step.FrameTag = "JFIF";
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) { EncodeJpeg(S, B, params, R); };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileJpeg(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileJpeg, FileName)) return;
  LoadFileProtocol(FileName, JpegLoad(Params()));
}

// A stream may hold the image behind a frame whether or not StreamHeaders is on; a framed
// image leaves the stream after its data, ready for the next one.
void TPxImageIO::LoadFromStreamJpeg(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamJpeg, Stream)) return;
  TPxLoadStep step = JpegLoad(Params());
  const TPxReadCall decode = step.Read;
  step.Read = [decode](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>& Mask) {
    const TStreamFrame frame = ReadStreamFrame(S);
    const bool framed = frame.Complete && frame.Tag() == "JFIF";
    if (!framed) S.SetPosition(frame.Start);
    decode(S, B, R, Mask);
    if (framed) S.SetPosition(frame.End());
  };
  LoadStreamProtocol(Stream, step);
}

void TPxImageIO::SaveToFileJpeg(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileJpeg, FileName)) return;
  SaveFileProtocol(FileName, JpegSave(Params()));
}

void TPxImageIO::SaveToStreamJpeg(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamJpeg, Stream)) return;
  SaveStreamProtocol(Stream, JpegSave(Params()));
}
