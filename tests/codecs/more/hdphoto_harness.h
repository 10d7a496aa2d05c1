// One HD Photo decode as the reader's tests make it: its container, parameters, progress and
// failure reason together.
#pragma once

#include "codecs/more/hdphoto/hdphoto.h"
#include "tests/codecs/more/codec_harness.h"

namespace bwtest {

struct HdpRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  ProgressProbe progress;
  TFailureReason reason;
  HdpRead() { progress.rec.Reason = &reason; }
};

// Decodes the file at the stream's position; preview reads the parameters alone.
inline void ReadHdp(TStream& s, HdpRead& out, bool native, bool thumbnail = false, bool preview = false) {
  out.params.IsNativePixelFormat = native;
  out.params.SetGetThumbnail(thumbnail);
  DecodeHdPhoto(s, preview ? nullptr : &out.bitmap, out.params, out.progress.rec, false);
}

inline void ReadHdp(const Bytes& bytes, HdpRead& out, bool native, bool thumbnail = false, bool preview = false) {
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  ReadHdp(s, out, native, thumbnail, preview);
}

}  // namespace bwtest
