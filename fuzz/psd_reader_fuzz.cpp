// Decodes any byte sequence as a Photoshop file: the parameters alone, then the merged image,
// then the layers with their masks.
#include <cstdint>
#include <cstdlib>

#include "codecs/photo/psd/psd.h"
#include "fuzz/fuzz_progress.h"

namespace {

// Larger pictures decode alike, only slower: the fuzzer's time goes to more inputs instead.
constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, bool pixels, bool layers) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  TPxLayerList list;
  TFuzzProgress progress;
  DecodePhotoshop(stream, pixels ? &bitmap : nullptr, params, progress.rec, layers, &list);
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  TIOParamsVals params;
  if (!Decode(stream, params, false, false)) return 0;
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  for (bool layers : {false, true}) {
    TIOParamsVals full;
    full.IsNativePixelFormat = layers;
    Decode(stream, full, true, layers);
  }
  return 0;
}
