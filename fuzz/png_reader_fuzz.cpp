// The PNG reader on any bytes. The first byte chooses the native pixel format (bit 0) and
// preview (bit 1).
#include <cstdint>

#include "codecs/photo/png/png.h"
#include "fuzz/fuzz_progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TIOParamsVals params;
  params.IsNativePixelFormat = data[0] & 1;
  TFuzzProgress progress;
  TPxMemStream stream(data + 1, Int64(size - 1));
  TPxBitmap bitmap;
  DecodePng(stream, bitmap, params, progress.rec, data[0] & 2);
  return 0;
}
