// Decodes any byte sequence as an icon or a cursor, from its directory or as a resource
// image: the parameters-only pass, then the full decode. Only a native read of an
// undefined depth may raise, and only with its own message. The content tests and the
// image count must not fail either.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codecs/more/ico/ico.h"
#include "fuzz/fuzz_progress.h"
#include "platform/core/exception.h"

namespace {

constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, bool cursor, bool preview, bool ignore_alpha) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  TFuzzProgress progress;
  try {
    if (cursor) DecodeCur(stream, bitmap, params, preview, progress.rec, mask, ignore_alpha);
    else DecodeIco(stream, bitmap, params, preview, progress.rec, mask, ignore_alpha);
  } catch (const EInvalidGraphic& e) {
    if (std::strcmp(e.what(), "Unsupported pixel format") != 0) std::abort();
    return false;
  }
  if (mask && (mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height())) std::abort();
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  IsIcoStream(stream);
  IsCurStream(stream);
  CountIcoFrames(stream);
  const uint8_t pick = size ? data[size - 1] : 0;
  const bool cursor = (pick & 1) != 0;
  TIOParamsVals params;
  params.SetIsResource((pick & 2) != 0);
  params.SetImageIndex(pick >> 5);
  if (!Decode(stream, params, cursor, true, false)) return 0;
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  TIOParamsVals full;
  full.SetIsResource((pick & 2) != 0);
  full.SetImageIndex(pick >> 5);
  full.IsNativePixelFormat = (pick & 4) != 0;
  Decode(stream, full, cursor, false, (pick & 8) != 0);
  return 0;
}
