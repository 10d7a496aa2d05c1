// PDF output (write only): one page per image.
#pragma once

#include "imageio/params/params.h"
#include "imageio/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Writes a one-page document holding Bitmap. A short write sets the abort flag.
void EncodePdf(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
