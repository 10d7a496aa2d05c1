// The GIF reader on any bytes. The first byte chooses the frame (bits 0-1), the native
// pixel format (bit 2), preview (bit 3) and whether a frame is also inserted (bit 4).
#include <cstdint>
#include <memory>

#include "codecs/photo/gif/gif.h"
#include "codecs/photo/lzw/lzw_install.h"
#include "fuzz/fuzz_progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool installed = (InstallDefaultLzwCoders(PxGlobalSettings()), true);
  (void)installed;
  const uint8_t options = data[0];
  TIOParamsVals params;
  params.SetGIF_ImageIndex(options & 3);
  params.IsNativePixelFormat = options & 4;
  TFuzzProgress progress;
  TPxMemStream stream(data + 1, Int64(size - 1));
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  Integer frames = 0;
  DecodeGif(stream, bitmap, frames, params, progress.rec, options & 8, mask, false);
  if (frames < 0 || (mask && (mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height())))
    __builtin_trap();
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
