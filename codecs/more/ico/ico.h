// Windows icons and cursors: one image of the directory read (bitmap or PNG entries, the
// AND mask turned into transparency), and icon files written with one image per size.
// The content tests IsIcoStream and IsCurStream live in ico_detect.h.
#pragma once

#include <memory>
#include <span>

#include "codecs/more/ico/ico_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// The directory's count of images; the position is restored. 0 when the stream is too
// short to hold the directory head.
Integer CountIcoFrames(TStream& Stream);

// Reads the image ICO_ImageIndex (CUR_ImageIndex) of the icon (cursor) at the stream's
// position. Preview fills the parameters only. AlphaMask receives the transparency, 255
// opaque; IgnoreAlpha builds none. Failure sets the abort flag; IsNativePixelFormat with a
// depth the container cannot hold raises "Unsupported pixel format".
void DecodeIco(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, Boolean Preview,
               TProgressRec& Progress, std::unique_ptr<TPxMask>& AlphaMask, Boolean IgnoreAlpha);
void DecodeCur(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, Boolean Preview,
               TProgressRec& Progress, std::unique_ptr<TPxMask>& AlphaMask, Boolean IgnoreAlpha);

// Writes an icon file with one image per element of Sizes, each resampled from Bitmap, at
// the depth of the element of BitCounts at the same index (1, 4, 8, 24, 32; 0 takes the
// depth of BitsPerSample and SamplesPerPixel).
void EncodeIco(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               std::span<const TIOICOSize> Sizes, std::span<const Integer> BitCounts);
