// Hand-made icon and cursor files for the cases no tool writes on purpose.
#pragma once

#include <functional>
#include <optional>

#include "tests/codecs/more/bmp_builder.h"

namespace bwtest {

struct IcoImage {
  Byte entry_width = 0, entry_height = 0, colors = 0;
  Word planes = 0, bits_field = 0;  // a cursor's hot spot
  Bytes data;                       // the image as stored: info header onwards, or a PNG
};

// A directory of type 1 (icon) or 2 (cursor) and the images after it.
inline Bytes IconFile(Word type, const std::vector<IcoImage>& images) {
  Bytes f(6 + 16 * images.size(), 0);
  PutLE(f, 2, type, 2);
  PutLE(f, 4, images.size(), 2);
  for (size_t i = 0; i < images.size(); ++i) {
    const IcoImage& im = images[i];
    const size_t e = 6 + 16 * i;
    f[e] = im.entry_width;
    f[e + 1] = im.entry_height;
    f[e + 2] = im.colors;
    PutLE(f, e + 4, im.planes, 2);
    PutLE(f, e + 6, im.bits_field, 2);
    PutLE(f, e + 8, im.data.size(), 4);
    PutLE(f, e + 12, f.size(), 4);
    f.insert(f.end(), im.data.begin(), im.data.end());
  }
  return f;
}

// Rows of a depth, stored bottom-up and padded to dwords, from each pixel's value.
inline Bytes StoredRows(int w, int h, int bits, const std::function<uint32_t(int x, int y)>& value) {
  const size_t row = size_t((w * bits + 31) / 32) * 4;
  Bytes out(row * size_t(h), 0);
  for (int i = 0; i < h; ++i) {
    const int y = h - 1 - i;
    Byte* r = &out[row * size_t(i)];
    for (int x = 0; x < w; ++x) {
      const uint32_t v = value(x, y);
      if (bits >= 8) {
        for (int b = 0; b < bits / 8; ++b) r[size_t(x) * (bits / 8) + size_t(b)] = Byte(v >> (8 * b));
      } else {
        const int bit = x * bits;
        r[bit / 8] |= Byte(v << (8 - bits - bit % 8));
      }
    }
  }
  return out;
}

// A bitmap image of an icon: 40-byte header (height doubled), palette, colour rows, AND rows.
inline Bytes DibImage(int w, int h, int bits, const std::vector<TRGB>& palette, const Bytes& colour,
                      const Bytes& and_rows, std::optional<int32_t> header_width = {},
                      std::optional<int32_t> header_height = {}) {
  Bytes d(40, 0);
  PutLE(d, 0, 40, 4);
  PutLE(d, 4, uint32_t(header_width.value_or(w)), 4);
  PutLE(d, 8, uint32_t(header_height.value_or(2 * h)), 4);
  PutLE(d, 12, 1, 2);
  PutLE(d, 14, uint32_t(bits), 2);
  for (const TRGB& c : palette) d.insert(d.end(), {c.b, c.g, c.r, 0});
  d.insert(d.end(), colour.begin(), colour.end());
  d.insert(d.end(), and_rows.begin(), and_rows.end());
  return d;
}

}  // namespace bwtest
