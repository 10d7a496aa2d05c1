// Binary PGM/PPM files (8 or 16 bits per sample) for exchanging pixels with reference tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bwtest {

struct PnmImage {
  int width = 0, height = 0;
  int channels = 0;  // 1 gray (P5) or 3 RGB (P6)
  int maxval = 255;  // 255 or 65535
  std::vector<uint16_t> samples;  // interleaved, row by row
  uint16_t& at(int x, int y, int c) { return samples[(size_t(y) * width + x) * channels + c]; }
  uint16_t at(int x, int y, int c) const { return samples[(size_t(y) * width + x) * channels + c]; }
};

// Answers false for anything but a binary P5 or P6 file with one image.
bool ReadPnm(const std::string& path, PnmImage& image);
void WritePnm(const std::string& path, const PnmImage& image);

}  // namespace bwtest
