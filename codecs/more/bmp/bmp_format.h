// Layout facts of the bitmap format that the bitmap and icon codecs share.
#pragma once

#include "platform/core/types.h"

inline constexpr Word kBmpMagic = 0x4D42;  // "BM" read as a little-endian word
inline constexpr int kBmpFileHeaderSize = 14;
inline constexpr int kBmpCoreHeaderSize = 12;
inline constexpr int kBmpInfoHeaderSize = 40;
inline constexpr int kBmpOs2V2HeaderSize = 64;

enum TBmpCompression : Cardinal { bcRGB = 0, bcRLE8 = 1, bcRLE4 = 2, bcBitFields = 3 };

// Bytes of one stored row: whole dwords. Width and bits come from a header, so the
// arithmetic is 64-bit.
inline Int64 BmpRowLength(Int64 width, Int64 bits) { return ((width * bits + 31) / 32) * 4; }

// Resolution between the header's pixels per metre and dots per inch, halves to even.
inline Integer BmpPpmToDpi(Integer ppm) { return Integer(Round(Double(ppm) / 100.0 * 2.54)); }
inline Integer BmpDpiToPpm(Integer dpi) { return Integer(Round(Double(dpi) / 2.54 * 100.0)); }
