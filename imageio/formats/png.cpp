// PNG files and streams. A loaded PNG's background colour becomes the object's (and so the
// view's) background.
#include "codecs/photo/png/png.h"
#include "imageio/formats/alpha_mask_copy.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

TPxSaveStep PngSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftPNG;
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) {
    const std::unique_ptr<TPxMask> mask = AlphaMaskCopy(B);
    EncodePng(S, B, params, R, mask.get());
  };
  return step;
}

// A file that names no background keeps the object's: it is handed to the reader first.
// A stream load takes the reset parameters' colour instead.
TPxLoadStep PngLoad(TPxImageIO& io, bool from_file) {
  TPxLoadStep step;
  step.FileType = ftPNG;
  step.Read = [&io](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    DecodePng(S, B, io.Params(), R, false);
  };
  if (from_file) step.BeforeRead = [&io] { io.Params().SetPNG_Background(ColorToRGB(io.Background())); };
  step.AfterRead = [&io] {
    const TRGB c = io.Params().PNG_Background();
    io.SetBackground(RGBToColor(c.r, c.g, c.b));
  };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFilePNG(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFilePNG, FileName)) return;
  LoadFileProtocol(FileName, PngLoad(*this, true));
}

void TPxImageIO::LoadFromStreamPNG(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamPNG, Stream)) return;
  LoadStreamProtocol(Stream, PngLoad(*this, false));
}

void TPxImageIO::SaveToFilePNG(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFilePNG, FileName)) return;
  SaveFileProtocol(FileName, PngSave(Params()));
}

void TPxImageIO::SaveToStreamPNG(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamPNG, Stream)) return;
  SaveStreamProtocol(Stream, PngSave(Params()));
}
