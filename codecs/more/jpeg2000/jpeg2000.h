// JPEG 2000 images, in the box container (JP2) or as a bare code stream. The content tests
// live in jpeg2000_detect.h.
#pragma once

#include "codecs/more/jpeg2000/jpeg2000_detect.h"
#include "imageio/params.h"
#include "imageio/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Reads either form, found by its content. Preview fills the parameters only. Failure sets
// the abort flag.
void DecodeJpeg2000(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                    Boolean Preview);

// Format 0 writes a JP2 file, 1 a bare code stream.
void EncodeJpeg2000(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                    Integer Format);
