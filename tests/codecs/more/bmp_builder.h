// Hand-made bitmap files for the cases no tool writes on purpose.
#pragma once

#include <cstring>

#include "tests/codecs/more/codec_harness.h"

namespace bwtest {

struct BmpSpec {
  uint32_t header_size = 40;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colors_used = 0;
  int32_t ppm = 0;
  std::vector<TRGB> palette;
  std::vector<uint32_t> masks;  // after a 40-byte header, inside a longer one
  Bytes data;
};

// Writes the low n bytes of v, lowest first, over bytes that already exist: 0x0102 with n = 2
// becomes 02 01. The caller makes the room.
inline void PutLE(Bytes& b, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Reads from the highest byte down, and at() throws when the range runs past the end.
inline uint32_t PeekLE(const Bytes& b, size_t at, int n = 4) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + size_t(i));
  return v;
}

inline Bytes MakeBmp(const BmpSpec& s, bool file_header = true) {
  Bytes info(s.header_size, 0);
  PutLE(info, 0, s.header_size, 4);
  // The 12-byte header has 16-bit sizes and no compression or colour count, so those fields of the
  // spec are dropped. Any other header size must be at least 36 to hold the fields written below.
  if (s.header_size == 12) {
    PutLE(info, 4, uint16_t(s.width), 2);
    PutLE(info, 6, uint16_t(s.height), 2);
    PutLE(info, 8, 1, 2);
    PutLE(info, 10, s.bits, 2);
  } else {
    PutLE(info, 4, uint32_t(s.width), 4);
    PutLE(info, 8, uint32_t(s.height), 4);
    PutLE(info, 12, 1, 2);
    PutLE(info, 14, s.bits, 2);
    PutLE(info, 16, s.compression, 4);
    PutLE(info, 20, s.data.size(), 4);
    PutLE(info, 24, uint32_t(s.ppm), 4);
    PutLE(info, 28, uint32_t(s.ppm), 4);
    PutLE(info, 32, s.colors_used, 4);
  }
  Bytes extra;
  for (size_t i = 0; i < s.masks.size(); ++i) {
    // A 52-byte header has room for three masks, at 40, 44 and 48. A fourth needs at least 56.
    if (s.header_size >= 52) {
      PutLE(info, 40 + 4 * i, s.masks[i], 4);
    } else {
      extra.resize(extra.size() + 4);
      PutLE(extra, extra.size() - 4, s.masks[i], 4);
    }
  }
  for (const TRGB& c : s.palette) {
    extra.insert(extra.end(), {c.b, c.g, c.r});
    // Palette entries take four bytes, but three after the 12-byte header.
    if (s.header_size != 12) extra.push_back(0);
  }
  Bytes out;
  if (file_header) {
    out.assign(14, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLE(out, 2, 14 + info.size() + extra.size() + s.data.size(), 4);
    // Where the pixels start: a 40-byte header and two colours give 14 + 40 + 8 = 62.
    PutLE(out, 10, 14 + info.size() + extra.size(), 4);
  }
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), extra.begin(), extra.end());
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

}  // namespace bwtest
