// Portable bitmaps, graymaps and pixmaps: the six forms P1 to P6, comments, 16-bit samples.
// The content test IsPxmStream lives in codecs/more/pnm/pxm_detect.h.
#pragma once

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Reads the image at the stream's position; comments go to PXM_Comments. Preview fills the
// parameters only. Failure sets the abort flag.
void DecodePxm(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               Boolean Preview);

// Writes a 1-bit (P4), 24-bit or 48-bit (P5 or P6) bitmap in the form BitsPerSample and
// SamplesPerPixel choose, with PXM_Comments in the header. A short write sets the abort flag.
void EncodePxm(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
