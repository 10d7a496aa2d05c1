/*
 * Answers the size questions about pixel formats: bits, channels and the padded length of a row.
 */
#include "platform/pximage/pixel_format.h"

#include <limits>

int PixelFormatBitCount(TPxPixelFormat pf) {
  switch (pf) {
    case px1g: return 1;
    case px8p:
    case px8g: return 8;
    case px16g: return 16;
    case px24RGB:
    case pxCIELab: return 24;
    case px32f:
    case pxCMYK:
    case px32RGB: return 32;
    case px48RGB: return 48;
    case pxnull: break;
  }
  return 0;
}

int PixelFormatChannelCount(TPxPixelFormat pf) {
  switch (pf) {
    case px1g:
    case px8p:
    case px8g:
    case px16g:
    case px32f: return 1;
    case px24RGB:
    case px48RGB:
    case pxCIELab: return 3;
    case pxCMYK: return 4;
    // The fourth byte carries nothing.
    case px32RGB: return 3;
    case pxnull: break;
  }
  return 0;
}

Int64 PixelFormatRowLen(TPxPixelFormat pf, Int64 width) {
  const Int64 bits = PixelFormatBitCount(pf);
  // A format of zero bits leaves here, before the division below.
  if (width < 0 || bits == 0) return -1;
  // Room for the padding: the result must still fit an Integer row length.
  const Int64 limit = std::numeric_limits<Integer>::max() - 31;
  // Dividing the limit, not multiplying the width, keeps the test itself from overflowing.
  if (width > limit / bits) return -1;
  // Five px24RGB pixels are 120 bits: (120 + 31) / 32 gives 4 words, so 16 bytes.
  return ((width * bits + 31) / 32) * 4;
}
