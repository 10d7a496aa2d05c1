// Decodes any byte sequence as a PCX image, then as a DCX container: the parameters-only
// pass, then the rows.
#include <cstdint>
#include <cstdlib>

#include "codecs/more/pcx/pcx.h"
#include "fuzz/fuzz_progress.h"

namespace {

// Larger pictures decode alike, only slower: the fuzzer's time goes to more inputs instead.
constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, bool preview, bool dcx) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  TFuzzProgress progress;
  if (dcx) {
    DecodeDcx(stream, bitmap, params, progress.rec, preview);
  } else {
    DecodePcx(stream, bitmap, params, Integer(stream.Size()), progress.rec, preview);
  }
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  for (bool dcx : {false, true}) {
    TIOParamsVals params;
    if (dcx) params.SetImageIndex(size ? data[size - 1] % 4 : 0);
    if (!Decode(stream, params, true, dcx)) continue;
    if (Int64(params.Width()) * params.Height() > kMaxPixels) continue;
    TIOParamsVals full;
    if (dcx) full.SetImageIndex(params.ImageIndex());
    Decode(stream, full, false, dcx);
  }
  return 0;
}
