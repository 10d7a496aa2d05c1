// JPEG 2000 images, in the box container (JP2) or as a bare code stream. The content tests
// live in jpeg2000_detect.h.
#pragma once

#include <memory>

#include "codecs/more/jpeg2000/jpeg2000_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// Reads either form, found by its content. Preview fills the parameters from the headers
// alone. AlphaMask receives the image's opacity component, when it has one that is not
// entirely opaque. Precisions other than 8 bits come out as their 8 most significant bits,
// except grey of more than 8 bits when the parameters ask for native pixels: a px16g of the
// samples themselves (signed ones in two's complement, more than 16 bits cut to their 16
// most significant).
// Failure sets the abort flag.
void DecodeJpeg2000(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                    Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask);

// Format 0 writes a JP2 file, 1 a bare code stream, with the bitmap's alpha channel as an
// opacity component when it is not entirely opaque. A failed encode sets the abort flag.
void EncodeJpeg2000(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                    Integer Format);
