// Wireless bitmaps of type 0: one bit per pixel, a set bit white.
#pragma once

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Reads the image at the stream's position. Preview fills the parameters only. Failure
// sets the abort flag.
void DecodeWbmp(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                Boolean Preview);

// Writes Bitmap as a 1-bit image of at most 255 x 255 pixels: a larger picture is cut to
// its top-left part, the caller's bitmap untouched. The parameters are not consulted.
void EncodeWbmp(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
