// Pixel formats of the image container and the pixel records that their rows hold.
#pragma once

#include "platform/core/types.h"

enum TPxPixelFormat : uint8_t {
  pxnull = 0,
  px1g = 1,      // 1 bit per pixel, most significant bit first; a set bit is white
  px8p = 2,      // 8-bit palette index
  px8g = 3,      // 8-bit gray
  px16g = 4,     // 16-bit gray (host order)
  px24RGB = 5,   // bytes blue, green, red
  px32f = 6,     // 32-bit float gray, 0..1
  pxCMYK = 7,    // bytes C, M, Y, K, each stored as 255 minus the ink
  px48RGB = 8,   // 16-bit red, green, blue (host order)
  pxCIELab = 9,  // L 0..255 (0..100 scaled), a and b signed bytes
  px32RGB = 10,  // bytes blue, green, red, and one unused byte
};

// A 24-bit pixel and palette entry, in the byte order of px24RGB rows.
struct TRGB {
  Byte b = 0, g = 0, r = 0;
  constexpr bool operator==(const TRGB&) const = default;
};
static_assert(sizeof(TRGB) == 3);

struct TRGBA {
  Byte b = 0, g = 0, r = 0, a = 0;
  constexpr bool operator==(const TRGBA&) const = default;
};
static_assert(sizeof(TRGBA) == 4);

struct TRGB48 {
  Word r = 0, g = 0, b = 0;
  constexpr bool operator==(const TRGB48&) const = default;
};
static_assert(sizeof(TRGB48) == 6);

// Each field is 255 minus the ink, as pxCMYK rows store it.
struct TCMYK {
  Byte c = 0, m = 0, y = 0, k = 0;
  constexpr bool operator==(const TCMYK&) const = default;
};
static_assert(sizeof(TCMYK) == 4);

struct TCIELab {
  Byte l = 0;
  ShortInt a = 0, b = 0;
  constexpr bool operator==(const TCIELab&) const = default;
};
static_assert(sizeof(TCIELab) == 3);

// A colour as the class library writes it: $00BBGGRR.
using TColor = uint32_t;
constexpr TColor RGBToColor(Byte r, Byte g, Byte b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }
constexpr Byte ColorR(TColor c) { return Byte(c); }
constexpr Byte ColorG(TColor c) { return Byte(c >> 8); }
constexpr Byte ColorB(TColor c) { return Byte(c >> 16); }
constexpr TRGB ColorToRGB(TColor c) { return TRGB{ColorB(c), ColorG(c), ColorR(c)}; }
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;

// Bits per pixel of each format (0 for pxnull).
int PixelFormatBitCount(TPxPixelFormat pf);
// Channels per pixel of each format (px1g, px8p, px8g, px16g, px32f: 1; pxCMYK: 4; ...).
int PixelFormatChannelCount(TPxPixelFormat pf);
// Bytes per row of a format at a width, padded to a multiple of 4; -1 on overflow.
Int64 PixelFormatRowLen(TPxPixelFormat pf, Int64 width);
