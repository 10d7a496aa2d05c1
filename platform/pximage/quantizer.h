// A palette for an image at a given colour count, and the lookup from a colour to its
// palette index that writers of palette formats use for every pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/pximage/color_slots.h"
#include "platform/pximage/pixel_format.h"

class TPxBitmap;

class TPxQuantizer {
 public:
  // Builds the palette of at most ncolors (1 to 256) entries and copies it into palette
  // (ncolors entries, unused ones black) when palette is given:
  // - a px8p image whose palette fits: its own palette;
  // - a gray image (a gray format, or every pixel with R = G = B): the gray ramp, entry i
  //   = Round(256 / n x i) (at most 255), and Grayscale() is True;
  // - an image of at most ncolors colours: exactly those colours, in the order met;
  // - otherwise a median-cut palette of ncolors colours.
  TPxQuantizer(const TPxBitmap& image, TRGB* palette, int ncolors);
  ~TPxQuantizer();

  // The index of the palette entry nearest to a colour (exact for the image's own colours
  // when the palette is exact).
  int GetRGBIndex(TRGB color) const;
  bool Grayscale() const { return gray_; }
  // Palette entries in use.
  int ColorCount() const { return int(palette_.size()); }
  const std::vector<TRGB>& Palette() const { return palette_; }

  // Maps a whole row of blue-green-red pixels to indexes.
  void MapRow(const Byte* bgr, Byte* indexes, int width) const;

 private:
  enum class Mode : uint8_t { Gray, Exact, Reduced };
  int Nearest(TRGB color) const;
  void BuildGrayRamp(int ncolors);
  void BuildMedianCut(const TPxBitmap& image, int ncolors);

  Mode mode_ = Mode::Exact;
  bool gray_ = false;
  std::vector<TRGB> palette_;
  Byte gray_index_[256] = {};
  // Exact palettes: colour (as 0xRRGGBB) to index; other colours asked for are kept apart.
  TPxColorSlots exact_;
  mutable std::unordered_map<uint32_t, Byte> others_;
  // Reduced palettes: the nearest entry per cell of 6 bits a channel, filled when first
  // asked (-1 = not yet).
  mutable std::unique_ptr<int16_t[]> cells_;
};
