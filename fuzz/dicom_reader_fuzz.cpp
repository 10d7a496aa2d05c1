// Decodes any byte sequence as a DICOM file: the parameters-only pass, then the first and
// a later frame with both range modes, then the tag container's stream form of what was read.
#include <cstdint>
#include <cstdlib>

#include "codecs/more/dicom/dicom.h"
#include "fuzz/fuzz_progress.h"

namespace {

// Larger pictures decode alike, only slower: the fuzzer's time goes to more inputs instead.
constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, bool preview) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  TFuzzProgress progress;
  DecodeDicom(stream, params, &bitmap, progress.rec, preview);
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  TIOParamsVals params;
  if (!Decode(stream, params, true)) return 0;
  TMemoryStream saved;
  params.DICOM_Tags().SaveToStream(saved);
  saved.SetPosition(0);
  TPxDICOMTags loaded;
  loaded.LoadFromStream(saved);
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  for (TPxDICOMRange range : {pxdrAdjust, pxdrSetBlackWhite}) {
    TIOParamsVals full;
    full.SetDICOM_Range(range);
    full.SetImageIndex(range == pxdrAdjust ? 0 : 2);
    Decode(stream, full, false);
  }
  return 0;
}
