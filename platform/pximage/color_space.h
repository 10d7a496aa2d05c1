// The row forms that the colour converter turns into one another.
#pragma once

#include <cstdint>

enum TPxColorSpace : uint8_t {
  pxcmsRGB = 0,       // bytes R, G, B
  pxcmsBGR = 1,       // bytes B, G, R: the container's 24-bit form
  pxcmsCMYK = 2,      // bytes C, M, Y, K
  pxcmsCMYK6 = 3,     // six bytes per pixel, the first four C, M, Y, K
  pxcmsCIELab = 4,    // bytes L, a, b
  pxcmsGray8 = 5,     // one byte
  pxcmsRGB48 = 6,     // 16-bit R, G, B in host order
  pxcmsRGB48_SE = 7,  // the same with each sample's bytes swapped
  pxcmsYCBCR = 8,     // bytes Y, Cb, Cr
};
