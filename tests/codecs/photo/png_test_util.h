// Shared by the PNG tests: decoding bytes or files, and the header fields of a PNG file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "codecs/photo/png/png.h"
#include "imagebase/params/params.h"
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

// A chunk: its length, type, data and checksum.
inline std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c;
  c.reserve(12 + data.size());
  for (int shift : {24, 16, 8, 0}) c.push_back(uint8_t(data.size() >> shift));
  for (int i = 0; i < 4; ++i) c.push_back(uint8_t(type[i]));
  c.insert(c.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, nullptr, 0), c.data() + 4, uInt(c.size() - 4));
  c.insert(c.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  return c;
}

// A PNG of the signature and the given chunks.
inline std::vector<uint8_t> PngOf(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  for (const std::vector<uint8_t>& c : chunks) png.insert(png.end(), c.begin(), c.end());
  return png;
}

// The IHDR data of a non-interlaced image.
inline std::vector<uint8_t> Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t color_type) {
  std::vector<uint8_t> d;
  for (uint32_t v : {width, height})
    for (int shift : {24, 16, 8, 0}) d.push_back(uint8_t(v >> shift));
  d.insert(d.end(), {depth, color_type, 0, 0, 0});
  return d;
}

// Filtered rows (each led by its filter byte) compressed as one zlib stream.
inline std::vector<uint8_t> Deflated(const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> packed(compressBound(uLong(rows.size())));
  uLongf size = uLongf(packed.size());
  if (compress(packed.data(), &size, rows.data(), uLong(rows.size())) != Z_OK) return {};
  packed.resize(size);
  return packed;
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
