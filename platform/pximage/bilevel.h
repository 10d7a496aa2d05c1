// One-bit copies of images that hold at most two colours, and the inversion of 1-bit images.
#pragma once

#include "platform/pximage/pixel_format.h"

class TPxBitmap;

// The colours behind the two bit values of a two-colour copy.
struct TPxTwoColors {
  TRGB color0;  // the first colour met, in row order
  TRGB color1;  // the second colour met (color0 again when the image has one colour)
  int count = 0;  // colours met: 1 or 2
};

// Makes dest a px1g copy of source in which bit 0 is the first colour met and bit 1 the
// other. Answers False, leaving dest untouched, when the image holds more than two colours
// or is empty.
bool PxTwoColorCopy(const TPxBitmap& source, TPxBitmap& dest, TPxTwoColors& colors);

// Inverts every bit of a px1g image (nothing for other formats).
void PxInvert1Bit(TPxBitmap& bitmap);
