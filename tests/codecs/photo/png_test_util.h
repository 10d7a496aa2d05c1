// Shared by the PNG tests: decoding bytes or files, and the header fields of a PNG file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "codecs/photo/png/png.h"
#include "imageio/params/params.h"
#include "tests/support/magick_frame.h"
#include "tests/support/test_support.h"

namespace pngtest {

struct Decoded {
  TPxBitmap bitmap;
  std::unique_ptr<TIOParamsVals> params = std::make_unique<TIOParamsVals>();
  bool aborted = false;
  std::vector<Integer> reports;
};

inline Decoded DecodeBytes(const std::vector<uint8_t>& bytes, bool native = false, bool preview = false) {
  Decoded d;
  d.params->IsNativePixelFormat = native;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.fOnProgress = [&d](void*, Integer per) { d.reports.push_back(per); };
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  DecodePng(stream, d.bitmap, *d.params, progress, preview);
  d.aborted = abort;
  return d;
}

inline Decoded DecodeFile(const std::string& path, bool native = false) {
  return DecodeBytes(bwtest::ReadFileBytes(path), native);
}

struct Header {
  int depth = 0, color_type = -1, interlace = -1;
};

inline Header HeaderOf(const std::vector<uint8_t>& png) {
  Header h;
  if (png.size() < 29) return h;
  h.depth = png[24];
  h.color_type = png[25];
  h.interlace = png[28];
  return h;
}

}  // namespace pngtest
