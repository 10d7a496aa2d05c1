// PCX images and their multi-page container DCX. The content test IsDcxStream lives in
// dcx_detect.h.
#pragma once

#include "codecs/more/pcx/dcx_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Reads the PCX image of BlockDim bytes at the stream's position. Preview fills the
// parameters only. Failure sets the abort flag.
void DecodePcx(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, Integer BlockDim,
               TProgressRec& Progress, Boolean Preview);

// Writes a 1-bit or 24-bit bitmap as a PCX image. A short write sets the abort flag.
void EncodePcx(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);

// The number of page offsets of the DCX directory before its first 0 (at most 1,024). The
// position is restored.
Integer CountDcxFrames(TStream& Stream);

// Reads the page DCX_ImageIndex of the DCX file at the stream's position.
void DecodeDcx(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               Boolean Preview);

// The stream is empty (a new file) or holds a DCX file; Bitmap goes in as the page
// DCX_ImageIndex and the result replaces the whole stream.
void EncodeDcx(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
