// The GIF reader on any bytes. The first byte chooses the frame (bits 0-1), the native
// pixel format (bit 2), a parameters-only read without the full one (bit 3) and whether a
// frame is also inserted (bit 4, at the index in bits 5-7).
#include <cstdint>
#include <memory>

#include "codecs/photo/gif/gif.h"
#include "codecs/photo/lzw/lzw_install.h"
#include "fuzz/fuzz_progress.h"

namespace {

// Frames above a megapixel are read for their parameters only: the fuzzer's time goes to
// the file structure rather than to filling memory.
constexpr Int64 kMaxPixels = Int64(1) << 20;

void Decode(const uint8_t* data, size_t size, uint8_t options, bool preview) {
  TIOParamsVals params;
  params.SetGIF_ImageIndex(options & 3);
  params.IsNativePixelFormat = options & 4;
  TFuzzProgress progress;
  TPxMemStream stream(data, Int64(size));
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  Integer frames = 0;
  DecodeGif(stream, bitmap, frames, params, progress.rec, preview, mask, false);
  if (frames < 0 || (mask && (mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height())))
    __builtin_trap();
  if (preview && !(options & 8) && Int64(params.Width()) * params.Height() <= kMaxPixels)
    Decode(data, size, options, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool installed = (InstallDefaultLzwCoders(PxGlobalSettings()), true);
  (void)installed;
  const uint8_t options = data[0];
  Decode(data + 1, size - 1, options, true);
  if (options & 16) {
    TMemoryStream copy;
    copy.WriteBuffer(data + 1, Int64(size - 1));
    copy.SetPosition(0);
    TPxBitmap frame(3, 2, px24RGB);
    TIOParamsVals insert;
    insert.SetGIF_ImageIndex(options >> 5);
    TFuzzProgress insertion;
    InsertGifFrameStream(copy, frame, insert, insertion.rec);
  }
  return 0;
}
