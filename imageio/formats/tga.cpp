// Targa files and streams.
#include "codecs/more/tga/tga.h"
#include "imageio/formats/alpha_mask_copy.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

// Only the file load hands the resolution to the view.
TPxLoadStep TgaLoad(TIOParamsVals& params, bool from_file) {
  TPxLoadStep step;
  step.FileType = ftTGA;
  step.ViewDpi = from_file;
  // Mask is handed on by reference, so a mask the decoder puts there reaches the caller of this
  // step.
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>& Mask) {
    // The first false asks for a full decode instead of a preview.
    DecodeTarga(S, B, params, R, false, Mask, false);
  };
  return step;
}

TPxSaveStep TgaSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftTGA;
  // The set is the same for files and streams, and px48RGB is in neither.
  step.KeepFormats = {px24RGB, px1g};
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) {
    // The copy is owned here and only lent to the encoder, so it has to live until EncodeTarga
    // returns.
    const std::unique_ptr<TPxMask> mask = AlphaMaskCopy(B);
    EncodeTarga(S, B, params, R, mask.get());
  };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileTGA(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileTGA, FileName)) return;
  LoadFileProtocol(FileName, TgaLoad(Params(), true));
}

void TPxImageIO::LoadFromStreamTGA(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamTGA, Stream)) return;
  // The reader is not told of StreamHeaders and looks for no frame, just as TgaSave names no frame
  // tag.
  LoadStreamProtocol(Stream, TgaLoad(Params(), false));
}

void TPxImageIO::SaveToFileTGA(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileTGA, FileName)) return;
  SaveFileProtocol(FileName, TgaSave(Params()));
}

void TPxImageIO::SaveToStreamTGA(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamTGA, Stream)) return;
  SaveStreamProtocol(Stream, TgaSave(Params()));
}
