// Headerless pixel data laid out as the BMPRAW_ fields of the parameters describe: binary
// or text samples, interleaved or planar, rows aligned to a number of bits, red and blue
// in either order.
#pragma once

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Fills Bitmap, which the caller has already given the size and pixel format of the data.
// A hexadecimal sample for a float container raises "Format unsupported".
void DecodeBmpRaw(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);

// Writes the pixels of Bitmap in the layout of the parameters.
void EncodeBmpRaw(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
