// Resolution fix-ups after a load: missing resolutions take the global defaults, and images
// whose pixels are not square (different horizontal and vertical resolution) can be
// resampled so that they show with the right proportions.
#pragma once

#include <memory>

#include "platform/core/types.h"

class TPxBitmap;
class TIOParamsVals;

// A resolution below 2 becomes the global default (through the parameter setters).
void FillMissingDpi(TIOParamsVals& Params);

// The size and resolution that make the pixels square: the side along the smaller
// resolution is scaled up, both resolutions become the larger one's partner. Answers False
// when the pixels are square already, a value is 0 or less, or the new side does not fit.
struct TSquarePixels {
  Integer Width = 0, Height = 0, DpiX = 0, DpiY = 0;
};
bool SquarePixelTarget(Integer Width, Integer Height, Integer DpiX, Integer DpiY, TSquarePixels& Out);

// Out becomes Source stretched to Width x Height: with Filtered through the global
// resampling filter in 24-bit RGB, else nearest neighbour in Source's pixel format; an alpha
// channel is stretched nearest neighbour either way. Answers False when Out cannot be made.
bool StretchToSquarePixels(const TPxBitmap& Source, Integer Width, Integer Height, bool Filtered,
                           TPxBitmap& Out);

// A resampled copy with square pixels, the parameters updated through their setters;
// nullptr when nothing is to change (square pixels, a value 0 or less, an empty image) or
// the copy cannot be made.
std::unique_ptr<TPxBitmap> ResampleToSquarePixels(const TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                                                  bool Filtered);
