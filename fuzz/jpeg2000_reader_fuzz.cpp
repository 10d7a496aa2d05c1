// Decodes any byte sequence as JPEG 2000 (either container): the parameters-only pass from
// the headers, then the whole image.
#include <cstdint>
#include <cstdlib>

#include "codecs/more/jpeg2000/jpeg2000.h"
#include "fuzz/fuzz_progress.h"

namespace {

// Larger pictures decode alike, only slower: the fuzzer's time goes to more inputs instead.
constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, bool preview) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  TFuzzProgress progress;
  DecodeJpeg2000(stream, bitmap, params, progress.rec, preview, mask);
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  TIOParamsVals params;
  if (!Decode(stream, params, true)) return 0;
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  TIOParamsVals full;
  Decode(stream, full, false);
  return 0;
}
