// Conversion of pixels between the container's formats. A converter picks its row routine
// once, so the loops over a 24-megapixel image never branch on the format per pixel.
#pragma once

#include <vector>

#include "platform/pximage/pixel_format.h"

class TPxBitmap;
class TPxQuantizer;

// Gray level of a colour with the global weights: (R x Red + G x Green + B x Blue) div 100.
Byte PxGrayOf(Byte r, Byte g, Byte b);
// The fixed CMYK formulas (CMYK as the container stores it: 255 = no ink).
TRGB PxCmykToRgb(TCMYK cmyk);
TCMYK PxRgbToCmyk(TRGB rgb);
// sRGB (D65) <-> CIELab; L is stored as L x 255 / 100, a and b as signed bytes.
TCIELab PxRgbToLab(TRGB rgb);
TRGB PxLabToRgb(TCIELab lab);

// What a row conversion needs besides the two rows.
struct TPxRowContext {
  const TRGB* palette = nullptr;           // 256 entries; for px8p sources
  const TPxQuantizer* quantizer = nullptr;  // for px8p destinations
  Integer red = 21, green = 71, blue = 8;   // gray weights in percent
  void (*cmyk_to_bgr)(const Byte*, Byte*, Integer) = nullptr;
  void (*bgr_to_cmyk)(const Byte*, Byte*, Integer) = nullptr;
};

using TPxRowFunction = void (*)(const Byte* src, Byte* dst, int width, const TPxRowContext& ctx);

// Converts rows of one format into another. Pairs without a direct routine go through a
// blue-green-red row of the converter's own.
class TPxRowConverter {
 public:
  // palette: the source's palette (px8p sources); quantizer: indexes for px8p destinations.
  TPxRowConverter(TPxPixelFormat from, TPxPixelFormat to, const TRGB* palette = nullptr,
                  const TPxQuantizer* quantizer = nullptr);
  // False for pxnull on either side, or px8p output without a quantizer.
  bool Valid() const { return valid_; }
  void Convert(const Byte* src, Byte* dst, int width);

 private:
  TPxRowContext ctx_;
  TPxRowFunction direct_ = nullptr;
  TPxRowFunction to_bgr_ = nullptr;
  TPxRowFunction from_bgr_ = nullptr;
  std::vector<Byte> bgr_row_;
  int from_bits_ = 0;
  bool valid_ = false;
};

// Makes dest a copy of source in another pixel format (alpha channel included). Converting
// to px8p builds a palette of up to 256 colours with TPxQuantizer; to px1g, gray levels from
// 128 up become white. Answers False when dest cannot be allocated.
bool PxConvertBitmap(const TPxBitmap& source, TPxBitmap& dest, TPxPixelFormat pf);

// A colour ($00BBGGRR) as one pixel of a format, written to out (up to 6 bytes). px1g
// writes 0 or 1 (gray level from 128 up is 1); px8p the index of the nearest of the first
// palette_used entries of palette (0 when none is in use).
void PxPixelOfColor(TColor color, TPxPixelFormat pf, const TRGB* palette, int palette_used,
                    Byte* out);
