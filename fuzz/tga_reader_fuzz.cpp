// Decodes any byte sequence as a Targa image, with and without its alpha: the
// parameters-only pass, then the rows.
#include <cstdint>
#include <cstdlib>

#include "codecs/more/tga/tga.h"
#include "fuzz/fuzz_progress.h"

namespace {

// Larger pictures decode alike, only slower: the fuzzer's time goes to more inputs instead.
constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, bool preview, bool ignore_alpha) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  TFuzzProgress progress;
  DecodeTarga(stream, bitmap, params, progress.rec, preview, mask, ignore_alpha);
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  TIOParamsVals params;
  if (!Decode(stream, params, true, false)) return 0;
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  for (bool ignore_alpha : {false, true}) {
    TIOParamsVals full;
    Decode(stream, full, false, ignore_alpha);
  }
  return 0;
}
