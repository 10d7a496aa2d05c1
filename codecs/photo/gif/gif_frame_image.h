// A bitmap turned into what a GIF frame stores: one colour index per pixel and a colour
// table of 2^Bits entries. The one-frame writer and the frame insertion share it.
#pragma once

#include <memory>
#include <vector>

#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/quantizer.h"

struct TGifFrameImage {
  int Width = 0;
  int Height = 0;
  int Bits = 1;     // bits per index, 1 to 8
  int Colors = 2;   // table entries the image may use; with transparency the next is reserved
  bool HasAlpha = false;
  std::vector<Byte> Indexes;  // Width x Height, row by row
  std::vector<TRGB> Table;    // 2^Bits entries, memory order (blue, green, red)

  // The index written for the background and the transparent colour.
  Byte IndexOf(TRGB color) const;
  Byte TransparentIndex(const TIOParamsVals& params) const;

  // Colours of 24-bit sources are found through the palette builder, which knows the
  // image's own colours exactly; others take the nearest table entry.
  std::unique_ptr<TPxQuantizer> Quantizer;
};

enum class TGifManyColors {
  ToBlackWhite,  // BitsPerSample 1 with more than two colours: a black-and-white frame
  KeepColors     // the same case keeps the colours at 8 bits
};

// Builds the frame from the bitmap at params.BitsPerSample (values outside 1 to 8 give 8).
// An alpha channel reserves the last entry for transparency and sets GIF_FlagTranspColor.
// False when the bitmap is empty, larger than a GIF can hold or cannot be converted.
bool BuildGifFrameImage(const TPxBitmap& bitmap, TIOParamsVals& params, TGifManyColors many,
                        TGifFrameImage& frame);
