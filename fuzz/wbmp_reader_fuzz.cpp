// Decodes any byte sequence as a wireless bitmap: the parameters-only pass, then the rows.
#include <cstdint>
#include <cstdlib>

#include "codecs/more/wbmp/wbmp.h"
#include "fuzz/fuzz_progress.h"

namespace {

constexpr Int64 kMaxPixels = Int64(1) << 24;

bool Decode(TStream& stream, TIOParamsVals& params, bool preview) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  TFuzzProgress progress;
  DecodeWbmp(stream, bitmap, params, progress.rec, preview);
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
