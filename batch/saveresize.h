// The batch resize: the image is brought to the size the save settings ask for.
#pragma once

#include "app/options.h"
#include "imagebase/params/params_format_fields.h"
#include "platform/pximage/resample_size.h"

class TPxBitmap;

// The size the batch resize gives an image of width x height (its own size when nothing
// is to be done). "Not small images" leaves a side alone that does not exceed its target:
// with the ratio kept, an image that fits inside the target box as it is stays as it is;
// without it, each of the two steps is skipped on its own.
TResampleSize BatchResizeSize(int width, int height, const TOptions& Settings);

// Resamples Image to BatchResizeSize with the settings' filter. Answers False when memory
// is short (the image is then as it was).
bool ResizeImage(TPxBitmap& Image, const TOptions& Settings);

// The least size, in the file's own orientation, that a JPEG may be decoded at by the
// library's scaling and still be resized to the batch size without enlarging: the
// resampler then starts from at least the pixels it needs. Width and height are 0 when the
// batch needs the full decode (no resize, or a resize whose size depends on the image).
TResampleSize BatchDecodeFloor(const TOptions& Settings);

// The library's reduced decode for a JPEG of width x height in the batch: the smaller of 1/2
// and 1/4 whose result still covers BatchDecodeFloor, else the full size. An eighth is never
// taken: the library makes it from each block's average alone, and a grainy photo fitted
// into less than three times that size then ends up to 2 grey levels (mean) away from the
// full decode's result, where 1/2 and 1/4 stay within 1.
TIOJPEGScale BatchJpegScale(int width, int height, const TOptions& Settings);
