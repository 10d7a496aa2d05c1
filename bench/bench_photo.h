// The photo-like picture the decoding benchmarks store in each format: smooth light
// falling over it, edges, and sensor-like noise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "platform/pximage/bitmap.h"

inline void PaintBenchPhoto(TPxBitmap& bitmap, int width, int height) {
  bitmap.Allocate(width, height, px24RGB);
  uint32_t noise = 1;
  for (int y = 0; y < height; ++y) {
    Byte* row = bitmap.GetScanLine(y);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = int(noise >> 28) - 8;
      const int light = (x * 200 / width + y * 55 / height);
      const bool edge = ((x / 97) ^ (y / 89)) & 1;
      row[x * 3] = Byte(std::clamp(light / 2 + (edge ? 60 : 0) + n, 0, 255));
      row[x * 3 + 1] = Byte(std::clamp(light + n, 0, 255));
      row[x * 3 + 2] = Byte(std::clamp(255 - light + n, 0, 255));
    }
  }
}

// The picture of one size, painted once per run and kept.
inline const TPxBitmap& BenchPhoto(int width, int height) {
  static std::map<std::pair<int, int>, TPxBitmap> photos;
  auto it = photos.find({width, height});
  if (it == photos.end()) {
    it = photos.emplace(std::pair{width, height}, TPxBitmap()).first;
    PaintBenchPhoto(it->second, width, height);
  }
  return it->second;
}
