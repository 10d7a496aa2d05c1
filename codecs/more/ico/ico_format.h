// Layout of icon and cursor files: the directory head and entries, and the bitmap info
// header each image carries (its height counts the colour rows and the AND rows).
#pragma once

#include "platform/core/stream_reader.h"
#include "platform/core/types.h"

inline constexpr Int64 kIcoHeadSize = 6;
inline constexpr Int64 kIcoEntrySize = 16;
inline constexpr Int64 kIcoInfoHeaderSize = 40;
inline constexpr Word kIcoTypeIcon = 1;
inline constexpr Word kIcoTypeCursor = 2;

struct TIcoHead {
  Word reserved = 0;
  Word type = 0;
  Word count = 0;
};

struct TIcoEntry {
  Byte width = 0;   // 0 stands for 256
  Byte height = 0;
  Byte colors = 0;  // 0 for 256 or more
  Byte reserved = 0;
  Word planes = 0;  // a cursor's hot spot X
  Word bits = 0;    // a cursor's hot spot Y
  Cardinal size = 0;
  Cardinal offset = 0;  // from the start of the file
};

struct TIcoInfoHeader {
  Cardinal size = 0;
  Integer width = 0;
  Integer height = 0;  // twice the image's height
  Word bits = 0;
  Integer ppm_x = 0;
  Integer ppm_y = 0;
};

// Short data reads as zeros.
TIcoHead ReadIcoHead(TStreamReader& Reader);
TIcoEntry ReadIcoEntry(TStreamReader& Reader);
TIcoInfoHeader ParseIcoInfoHeader(const Byte* Header40);

// Stored row lengths: colour rows of a depth, and the 1-bit AND rows.
inline Int64 IcoRowLength(Int64 width, Int64 bits) { return ((width * bits + 31) / 32) * 4; }
inline Int64 IcoMaskRowLength(Int64 width) { return IcoRowLength(width, 1); }

// The smallest depth whose colours reach count (2 gives 1, 16 gives 4, 255 gives 8).
int IcoDepthOfColorCount(int count);
