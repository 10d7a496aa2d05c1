// BMP files and streams.
#include "codecs/more/bmp/bmp.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

// Read holds params by reference, so a step must not outlive the parameter object it was built
// from. The transparency option is looked up when Read runs, not when the step is built.
TPxLoadStep BmpLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftBMP;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>& Mask) {
    // The decoder's flag has the opposite sense: with BMP_HandleTransparency true, IgnoreAlpha is
    // false and the alpha bytes count.
    DecodeBmp(S, B, params, R, Mask, {.IgnoreAlpha = !params.BMP_HandleTransparency()});
  };
  return step;
}

// The writer reads the alpha channel itself when it is to keep the transparency.
TPxSaveStep BmpSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftBMP;
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) {
    // Here the option goes in uninverted, unlike on the load side.
    EncodeBmp(S, B, params, R, params.BMP_HandleTransparency());
  };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileBMP(const std::string& FileName) {
  // A true answer ends this call with nothing loaded by it. The member pointer must name the
  // enclosing method, since it tells Deferred which operation was asked for.
  if (Deferred(&TPxImageIO::LoadFromFileBMP, FileName)) return;
  LoadFileProtocol(FileName, BmpLoad(Params()));
}

void TPxImageIO::LoadFromStreamBMP(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamBMP, Stream)) return;
  LoadStreamProtocol(Stream, BmpLoad(Params()));
}

void TPxImageIO::SaveToFileBMP(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileBMP, FileName)) return;
  SaveFileProtocol(FileName, BmpSave(Params()));
}

void TPxImageIO::SaveToStreamBMP(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamBMP, Stream)) return;
  SaveStreamProtocol(Stream, BmpSave(Params()));
}
