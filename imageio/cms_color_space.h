// The row forms a reader or writer hands to the colour converter. The values are stored
// by callers and must keep their numbers.
#pragma once

#include <cstdint>

enum TPxColorSpace : uint8_t {
  pxcmsRGB = 0,       // bytes R, G, B
  pxcmsBGR = 1,       // bytes B, G, R: the container's 24-bit form
  pxcmsCMYK = 2,      // bytes C, M, Y, K, 255 = no ink (the container's CMYK form)
  pxcmsCMYK6 = 3,     // six bytes per pixel, the first four C, M, Y, K as ink (0 = none)
  pxcmsCIELab = 4,    // bytes L (0..100 as 0..255), a and b as signed bytes
  pxcmsGray8 = 5,     // one byte
  pxcmsRGB48 = 6,     // three 16-bit samples R, G, B in host order
  pxcmsRGB48_SE = 7,  // the same with the two bytes of every sample swapped
  pxcmsYCBCR = 8,     // bytes Y, Cb, Cr
};

constexpr int kPxColorSpaceCount = 9;
