// Reading and writing bitmaps in memory for the bitmap tests.
#pragma once

#include <memory>

#include "codecs/more/bmp/bmp.h"
#include "tests/codecs/more/codec_harness.h"

namespace bwtest {

// The result of one read. The probe's atomic flag makes this type impossible to copy or move, so
// callers declare it and pass it by reference.
struct BmpRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  std::unique_ptr<TPxMask> mask;
  ProgressProbe progress;
};

struct BmpReadOptions {
  bool native = false;
  bool preview = false;
  bool ignore_alpha = false;
  bool missing_head = false;
};

inline void ReadBmpBytes(const Bytes& bytes, BmpRead& out, BmpReadOptions o = {}) {
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  // The native choice travels in the parameters, not in the decode options, so it must be set
  // before the call.
  out.params.IsNativePixelFormat = o.native;
  DecodeBmp(stream, out.bitmap, out.params, out.progress.rec, out.mask,
            {.Preview = o.preview, .MissingFileHead = o.missing_head, .IgnoreAlpha = o.ignore_alpha});
}

// An empty result means that the write was aborted. The writer may change params.
inline Bytes WriteBmpBytes(TPxBitmap& bitmap, TIOParamsVals& params, bool save_alpha = false) {
  TMemoryStream stream;
  ProgressProbe progress;
  EncodeBmp(stream, bitmap, params, progress.rec, save_alpha);
  return progress.Aborted() ? Bytes{} : StreamBytes(stream);
}

}  // namespace bwtest
