// Decodes any byte sequence as HD Photo: the parameters without pixels, then the whole frame
// in its native format or its thumbnail converted to RGB. The library runs in a child process
// for each, whose start is slow in a sanitized program: the input's length chooses one of the
// two decodes, so both are fuzzed at half the cost.
#include <cstdint>
#include <cstdlib>

#include "codecs/more/hdphoto/hdphoto.h"
#include "fuzz/fuzz_progress.h"

namespace {

// Larger pictures decode alike, only slower: the fuzzer's time goes to more inputs instead.
constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, bool pixels) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  TFuzzProgress progress;
  DecodeHdPhoto(stream, pixels ? &bitmap : nullptr, params, progress.rec, false);
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  TIOParamsVals params;
  if (!Decode(stream, params, false)) return 0;
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  TIOParamsVals pixels;
  if (size % 2) pixels.SetGetThumbnail(true);
  else pixels.IsNativePixelFormat = true;
  Decode(stream, pixels, true);
  return 0;
}
