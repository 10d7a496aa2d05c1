// The colour rows and AND rows of one bitmap image of an icon or cursor, both stored
// bottom-up, turned into a container and a transparency mask.
#pragma once

#include <vector>

#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

struct TIcoPixelSpec {
  int width = 0;
  int height = 0;
  int bits = 0;
  TPxPixelFormat pf = px24RGB;  // px1g, px8p (indices kept) or px24RGB
  std::vector<TRGB> palette;    // as read; indices beyond it are black
  TRGB background;              // what masked pixels of palette images show
};

// Reads the rows at the stream's position into Bitmap, already allocated to the spec's
// size and format. Mask (nullptr: no transparency wanted) arrives opaque and leaves with 0
// at the transparent pixels. Short data leaves what is missing as allocated; depths the
// format does not define decode nothing.
void DecodeIcoPixels(TStream& Stream, TPxBitmap& Bitmap, const TIcoPixelSpec& Spec, TPxMask* Mask);
