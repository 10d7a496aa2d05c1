// Decodes any byte sequence as a portable bitmap, graymap or pixmap: the header test, the
// parameters-only pass and the full decode, 16-bit samples kept or narrowed.
#include <cstdint>
#include <cstdlib>

#include "codecs/more/pnm/pnm.h"
#include "codecs/more/pnm/pxm_detect.h"
#include "fuzz/fuzz_progress.h"

namespace {

constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, bool preview) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  TFuzzProgress progress;
  DecodePxm(stream, bitmap, params, progress.rec, preview);
  if (!preview && !progress.Aborted() && (bitmap.Width() != params.Width() || bitmap.Height() != params.Height()))
    std::abort();
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  IsPxmStream(stream);
  TIOParamsVals params;
  if (!Decode(stream, params, true)) return 0;
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  TIOParamsVals full;
  full.IsNativePixelFormat = size && (data[size - 1] & 1);
  Decode(stream, full, false);
  return 0;
}
