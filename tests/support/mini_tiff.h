// A minimal TIFF walker and writer for exchanging strips with the reference tools: the
// first page's layout and raw strip bytes are read, and one page is written from given strips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bwtest {

struct MiniTiffPage {
  uint32_t width = 0, height = 0;
  uint32_t bits_per_sample = 8, samples_per_pixel = 1;
  uint32_t compression = 1;
  uint32_t photometric = 1;
  uint32_t fill_order = 1;
  uint32_t predictor = 1;
  uint32_t t4_options = 0;
  uint32_t rows_per_strip = 0;  // 0: all rows in one strip
  std::vector<std::vector<uint8_t>> strips;

  uint32_t RowBytes() const { return (width * bits_per_sample * samples_per_pixel + 7) / 8; }
  uint32_t RowsInStrip(size_t strip) const;
};

// Answers false when the file is not a TIFF with a readable first page.
bool ReadMiniTiff(const std::vector<uint8_t>& file, MiniTiffPage& page);
// A little-endian, chunky TIFF of one page.
std::vector<uint8_t> WriteMiniTiff(const MiniTiffPage& page);

}  // namespace bwtest
