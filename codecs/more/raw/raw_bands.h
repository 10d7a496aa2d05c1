// Bands of rows for the per-pixel loops of the RAW develop, each on a thread of its own.
// The plug-in carries these loops too and links nothing of the image layer, so the threads
// are its own rather than the image layer's pool.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// One band per processor, at most 8, none under 64 rows.
inline int RawRowBands(int height) {
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(std::min(cores, height / 64), 1, 8);
}

// Runs fn(band, first row, end row) for each band, the last on the calling thread.
inline void ForEachRawBand(int height, int bands, const std::function<void(int, int, int)>& fn) {
  std::vector<std::thread> threads;
  for (int b = 0; b < bands; ++b) {
    const int y0 = int(int64_t(height) * b / bands), y1 = int(int64_t(height) * (b + 1) / bands);
    if (b + 1 == bands) fn(b, y0, y1);
    else threads.emplace_back(fn, b, y0, y1);
  }
  for (std::thread& t : threads) t.join();
}
