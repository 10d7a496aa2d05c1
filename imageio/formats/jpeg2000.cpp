// JPEG 2000 in its box container (JP2) and as a bare code stream (J2K). The type a load
// records comes from the operation called, not from the data, which the reader tells apart
// by itself.
#include "codecs/more/jpeg2000/jpeg2000.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

// Read does not capture file_type, so the decoder never learns which operation was called. A bare
// code stream loaded through LoadFromFileJP2 is therefore still recorded as ftJP2.
TPxLoadStep Jpeg2000Load(TIOParamsVals& params, Integer file_type) {
  TPxLoadStep step;
  step.FileType = file_type;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>& Mask) {
    // Mask is passed on, so the decoder can hand back transparency apart from the bitmap.
    DecodeJpeg2000(S, B, params, R, false, Mask);
  };
  return step;
}

TPxSaveStep Jpeg2000Save(TIOParamsVals& params, Integer file_type) {
  TPxSaveStep step;
  step.FileType = file_type;
  step.KeepFormats = {px24RGB, px1g};
  // The encoder is told the form by number: ftJP2 gives 0 and anything else, here ftJ2K, gives 1.
  // A further type would silently be written as a code stream unless this choice were extended.
  const Integer format = file_type == ftJP2 ? 0 : 1;
  // format is a local, so it is captured by value to survive until Write runs.
  step.Write = [&params, format](TStream& S, TPxBitmap& B, TProgressRec& R) {
    EncodeJpeg2000(S, B, params, R, format);
  };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileJP2(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileJP2, FileName)) return;
  LoadFileProtocol(FileName, Jpeg2000Load(Params(), ftJP2));
}

void TPxImageIO::LoadFromStreamJP2(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamJP2, Stream)) return;
  LoadStreamProtocol(Stream, Jpeg2000Load(Params(), ftJP2));
}

void TPxImageIO::SaveToFileJP2(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileJP2, FileName)) return;
  SaveFileProtocol(FileName, Jpeg2000Save(Params(), ftJP2));
}

void TPxImageIO::SaveToStreamJP2(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamJP2, Stream)) return;
  SaveStreamProtocol(Stream, Jpeg2000Save(Params(), ftJP2));
}

// The J2K operations differ from the JP2 ones only in the type constant and the member pointer
// given to Deferred. Both must change together, or a deferred call would name the other type's
// operation.
void TPxImageIO::LoadFromFileJ2K(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileJ2K, FileName)) return;
  LoadFileProtocol(FileName, Jpeg2000Load(Params(), ftJ2K));
}

void TPxImageIO::LoadFromStreamJ2K(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamJ2K, Stream)) return;
  LoadStreamProtocol(Stream, Jpeg2000Load(Params(), ftJ2K));
}

void TPxImageIO::SaveToFileJ2K(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileJ2K, FileName)) return;
  SaveFileProtocol(FileName, Jpeg2000Save(Params(), ftJ2K));
}

void TPxImageIO::SaveToStreamJ2K(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamJ2K, Stream)) return;
  SaveStreamProtocol(Stream, Jpeg2000Save(Params(), ftJ2K));
}
