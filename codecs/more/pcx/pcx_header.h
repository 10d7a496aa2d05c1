// The 128-byte PCX header, as read from a file and as the writer builds it.
#pragma once

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

inline constexpr int kPcxHeaderSize = 128;
inline constexpr Byte kPcxManufacturer = 10;
// The byte before the 256-entry palette that ends an 8-bit image.
inline constexpr Byte kPcxPaletteMark = 12;
inline constexpr int kPcxPaletteBytes = 768;

struct TPcxHeader {
  Byte version = 5;
  Byte encoding = 1;  // 0 raw, 1 run-length
  Byte bits = 8;      // per pixel per plane
  Word xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  Word dpix = 0, dpiy = 0;
  TRGB palette16[16];  // in the container's blue-green-red order
  Byte planes = 1;
  Word bytes_per_line = 0;
  Word palette_info = 1;

  int Width() const { return int(xmax) - int(xmin) + 1; }
  int Height() const { return int(ymax) - int(ymin) + 1; }
};

// Takes the fields from 128 bytes; False when the manufacturer is not 10, the bits per plane
// exceed 8, or the encoding is neither raw nor run-length.
bool ParsePcxHeader(const Byte (&raw)[kPcxHeaderSize], TPcxHeader& header);
void BuildPcxHeader(const TPcxHeader& header, Byte (&raw)[kPcxHeaderSize]);

// A palette of n entries stored red, green, blue, in the container's order, and back.
void PcxPaletteFromFile(const Byte* rgb, TRGB* palette, int n);
void PcxPaletteToFile(const TRGB* palette, Byte* rgb, int n);
