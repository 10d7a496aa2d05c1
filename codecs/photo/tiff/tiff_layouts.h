// How a decoded TIFF row becomes container pixels: which of the row layouts a page has,
// which pixel format its container gets, and the conversion of one row.
#pragma once

#include <vector>

#include "codecs/photo/tiff/tiff_vars.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_format.h"

enum class TTiffLayout : uint8_t {
  None,        // no conversion fits the page
  Rgb8,        // RGB, 3 or 4 samples
  RgbExtra8,   // RGB with two or more extra samples
  Rgb16,       // RGB, 16-bit samples
  Rgba16,      // RGB and alpha, 16-bit samples
  Rgb555,      // one 16-bit sample of 5-5-5 RGB
  Palette1,    // bilevel palette
  Palette,     // palette indexes up to 8 bits, optionally with alpha
  Grey8,       // grey up to 8 bits (sub-byte samples already spread)
  GreyAlpha8,  // grey and alpha
  Grey16,
  Grey12,      // two samples in three bytes
  Bilevel,     // 1-bit grey, also fax pages
  Cmyk8,
  CmykExtra8,  // CMYK with extra samples
  Cmyk16,
  Lab8,
  YCbCr21,     // YCbCr subsampled 2 x 1
};

// The layout of a non-JPEG page.
TTiffLayout ChooseTiffLayout(const TTIFFVars& Vars);
// The container's pixel format: the page's own form when Native allows it, else 24-bit RGB.
TPxPixelFormat ChooseTiffPixelFormat(const TTIFFVars& Vars, bool Native);
// Whether the page's samples include alpha that a mask should receive.
bool TiffPageHasAlpha(const TTIFFVars& Vars);

// Width pixels of red, green, blue bytes as the container's blue, green, red (the rows
// must not overlap).
void TiffRgbToBgr(const Byte* Source, Byte* Dest, size_t Width);

class TTiffRowConverter {
 public:
  // Alpha: a mask receives the page's alpha samples.
  TTiffRowConverter(const TTIFFVars& Vars, TTiffLayout Layout, TPxPixelFormat Format, bool Alpha);

  // Row: one decoded row of Width pixels (changed in place where that saves a copy). Dest:
  // Width pixels in the container's format. AlphaRow: Width mask values, or nullptr.
  void Convert(Byte* Row, Integer Width, Byte* Dest, Byte* AlphaRow);

 private:
  void Colour(void* in, TPxColorSpace space, Byte* dest, Integer width);

  const TTIFFVars& v_;
  TTiffLayout layout_;
  TPxPixelFormat format_;
  bool alpha_;
  bool big_endian_;
  bool fax_;
  Integer grey_shift_ = 8;
  bool plain_rgb_ = false;
  TPxConvertColorFunction convert_;
  std::vector<Byte> scratch_;
};
