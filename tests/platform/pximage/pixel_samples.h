// Reading and writing one row of an image as plain numbers, one per sample, in the order
// the format stores them (px1g: 0 or 1 per pixel; pxCIELab: L, then a and b signed).
#pragma once

#include <cstring>
#include <vector>

#include "platform/pximage/bitmap.h"

namespace pxtest {

inline int SamplesPerPixel(TPxPixelFormat pf) {
  switch (pf) {
    case px24RGB:
    case px48RGB:
    case pxCIELab: return 3;
    case pxCMYK:
    case px32RGB: return 4;
    default: return 1;
  }
}

inline std::vector<double> RowSamples(const TPxBitmap& b, int y = 0) {
  std::vector<double> out;
  const Byte* row = b.GetScanLine(y);
  const int n = b.Width() * SamplesPerPixel(b.PixelFormat());
  for (int i = 0; i < n; ++i) {
    switch (b.PixelFormat()) {
      case px1g: out.push_back((row[i >> 3] >> (7 - (i & 7))) & 1); break;
      case px16g:
      case px48RGB: {
        Word v;
        std::memcpy(&v, row + 2 * i, 2);
        out.push_back(v);
        break;
      }
      case px32f: {
        float v;
        std::memcpy(&v, row + 4 * i, 4);
        out.push_back(v);
        break;
      }
      case pxCIELab: out.push_back(i % 3 ? double(ShortInt(row[i])) : double(row[i])); break;
      default: out.push_back(row[i]);
    }
  }
  return out;
}

inline void SetRowSamples(TPxBitmap& b, const std::vector<double>& samples, int y = 0) {
  Byte* row = b.GetScanLine(y);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double s = samples[i];
    switch (b.PixelFormat()) {
      case px1g:
        if (s != 0) row[i >> 3] |= Byte(0x80 >> (i & 7));
        else row[i >> 3] &= Byte(~(0x80 >> (i & 7)));
        break;
      case px16g:
      case px48RGB: {
        const Word v = Word(s);
        std::memcpy(row + 2 * i, &v, 2);
        break;
      }
      case px32f: {
        const float v = float(s);
        std::memcpy(row + 4 * i, &v, 4);
        break;
      }
      case pxCIELab: row[i] = i % 3 ? Byte(ShortInt(s)) : Byte(s); break;
      default: row[i] = Byte(s);
    }
  }
}

// A one-row image of the given samples.
inline TPxBitmap RowImage(TPxPixelFormat pf, int width, const std::vector<double>& samples) {
  TPxBitmap b(width, 1, pf);
  SetRowSamples(b, samples);
  return b;
}

}  // namespace pxtest
