// Windows and OS/2 bitmaps: every header form, 1- to 32-bit rows, RLE4 and RLE8, bit-field
// 16-bit pixels, top-down and bottom-up rows; also in-memory bitmaps without file header.
// The metafile content tests live in metafile_detect.h.
#pragma once

#include <memory>

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// How DecodeBmp reads; the defaults read a bitmap file with its alpha.
struct TBmpDecodeOptions {
  // The number of bytes of the bitmap in the stream (0 or less: the file header's size).
  Integer BlockDim = 0;
  bool Preview = false;  // parameters only, no pixels
  // The stream starts with the info header (also when IOParams.IsResource).
  bool MissingFileHead = false;
  bool IgnoreAlpha = false;  // no alpha mask, even for a 32-bit image with transparency
};

// Reads the bitmap at the stream's position. AlphaMask receives the transparency of a
// 32-bit image, or is reset when there is none or alpha is ignored. Failure sets the abort
// flag; nothing is raised.
void DecodeBmp(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               std::unique_ptr<TPxMask>& AlphaMask, const TBmpDecodeOptions& Options = {});

// The same read with every option spelled out in order, for callers written against the
// positional form.
void DecodeBmp(TStream& Stream, TPxBitmap& Bitmap, Integer BlockDim, TIOParamsVals& IOParams,
               TProgressRec& Progress, Boolean Preview, Boolean MissingFileHead,
               std::unique_ptr<TPxMask>& AlphaMask, Boolean IgnoreAlpha);

// Writes Bitmap as a bitmap file in the version, depth and compression the parameters ask
// for. SaveAlpha writes the alpha channel into 32-bit pixels (else 255). A short write sets
// the abort flag and leaves the headers unpatched.
void EncodeBmp(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               Boolean SaveAlpha);
