// Targa images. The content test IsTargaStream lives in tga_detect.h.
#pragma once

#include <memory>

#include "codecs/more/tga/tga_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// Reads the image at the stream's position. Preview fills the parameters only. AlphaMask
// receives the alpha of 32-bit data or of a 32-bit colour map; it stays empty with
// IgnoreAlpha, without alpha, or when every alpha value is 0. Failure sets the abort flag.
void DecodeTarga(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                 Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask, Boolean IgnoreAlpha);

// Writes Bitmap; AlphaMask (nullptr: none) selects 32-bit output unless SamplesPerPixel is 1.
void EncodeTarga(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                 const TPxMask* AlphaMask);
