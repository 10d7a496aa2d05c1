// Decodes any byte sequence as HD Photo: the parameters without pixels, then the whole frame
// in its native format, then its thumbnail converted to RGB.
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
  TIOParamsVals native;
  native.IsNativePixelFormat = true;
  Decode(stream, native, true);
  TIOParamsVals thumbnail;
  thumbnail.SetGetThumbnail(true);
  Decode(stream, thumbnail, true);
  return 0;
}
