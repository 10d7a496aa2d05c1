// PNG files through libpng: the reader fills a container (transparency in its alpha
// channel) and the parameters; the writer takes a container and an optional alpha mask.
// The content test IsPngStream lives in png_detect.h.
#pragma once

#include "codecs/photo/png/png_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// Reads the PNG at the stream's position. Preview fills the parameters only. Never
// raises: every failure sets the abort flag and the bitmap keeps the rows read so far.
void DecodePng(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               Boolean Preview);

// Writes Bitmap as a PNG. AlphaMask nullptr, or a mask that is fully opaque, writes no
// transparency. A short stream write sets the abort flag; a library failure raises
// EInvalidGraphic "Error on creating PNG".
void EncodePng(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               const TPxMask* AlphaMask);
