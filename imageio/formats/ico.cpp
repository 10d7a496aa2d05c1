// Icons (read and written) and cursors (read only).
#include <span>

#include "codecs/more/ico/ico.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

// One builder serves both types: cursor selects the recorded type here and the decoder inside
// Read, so the two agree. It is captured by value because Read runs after this function has
// returned.
TPxLoadStep IcoLoad(TIOParamsVals& params, bool cursor) {
  TPxLoadStep step;
  step.FileType = cursor ? ftCUR : ftICO;
  step.Read = [&params, cursor](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>& Mask) {
    if (cursor) DecodeCur(S, B, params, false, R, Mask, false);
    else DecodeIco(S, B, params, false, R, Mask, false);
  };
  return step;
}

// The writer makes one image per size listed before the first entry of width 0.
TPxSaveStep IcoSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftICO;
  step.KeepFormats = {px24RGB, px1g};
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) {
    // n counts the leading sizes with a positive width. Widths 16, 32, 0, 48 give n = 2, and the
    // 48 is not reached. An empty list, or one that starts with 0, gives n = 0 and two empty
    // spans.
    size_t n = 0;
    while (n < params.ICO_Sizes.size() && params.ICO_Sizes[n].Width > 0) ++n;
    // Sizes and bit counts are paired by index, so both spans take the same n. Only ICO_Sizes is
    // measured above; ICO_BitCount must hold at least n entries. The spans point into params and
    // copy nothing, so the lists must not change during the call.
    EncodeIco(S, B, params, R, std::span<const TIOICOSize>(params.ICO_Sizes.data(), n),
              std::span<const Integer>(params.ICO_BitCount.data(), n));
  };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFileICO(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileICO, FileName)) return;
  LoadFileProtocol(FileName, IcoLoad(Params(), false));
}

void TPxImageIO::LoadFromStreamICO(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamICO, Stream)) return;
  LoadStreamProtocol(Stream, IcoLoad(Params(), false));
}

void TPxImageIO::SaveToFileICO(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFileICO, FileName)) return;
  SaveFileProtocol(FileName, IcoSave(Params()));
}

void TPxImageIO::SaveToStreamICO(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamICO, Stream)) return;
  SaveStreamProtocol(Stream, IcoSave(Params()));
}

void TPxImageIO::LoadFromFileCUR(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFileCUR, FileName)) return;
  LoadFileProtocol(FileName, IcoLoad(Params(), true));
}

void TPxImageIO::LoadFromStreamCUR(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamCUR, Stream)) return;
  LoadStreamProtocol(Stream, IcoLoad(Params(), true));
}
