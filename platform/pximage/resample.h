// Resampling of image containers: a new size with one of the resampling filters, the alpha
// channel resampled alongside the pixels.
#pragma once

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"
#include "platform/pximage/resample_filter.h"

class TPxBitmap;

// The pixel format a resampled copy of `source` has: nearest neighbour keeps every format;
// the other filters turn px8p into px24RGB and px1g into px8g (px1g stays px1g with the
// projection filters, whose result is still two-coloured).
TPxPixelFormat ResampledPixelFormat(TPxPixelFormat source, TResampleFilter filter);

// Dest becomes Source resampled to new_width x new_height (both at least 1), in the format
// ResampledPixelFormat gives. threads > 1 splits the rows among that many threads; 0 takes
// one per processor. Answers False when a size is below 1 or Source is empty (Dest is left
// alone) or when Dest cannot be allocated. Dest may be Source.
bool ResampleBitmap(const TPxBitmap& source, TPxBitmap& dest, int new_width, int new_height,
                    TResampleFilter filter, int threads = 1);

// A window of a resampled rectangle, for drawing a zoomed part of an image without making
// the whole zoomed image: the rectangle (src_x, src_y, src_w, src_h) of Source is scaled
// to scaled_w x scaled_h, and of that the window (win_x, win_y, win_w, win_h) goes into
// Out, which is allocated win_w x win_h in ResampledPixelFormat. Answers False when a
// rectangle is empty or outside its image, or Out cannot be allocated.
struct TResampleWindow {
  int src_x = 0, src_y = 0, src_w = 0, src_h = 0;
  Int64 scaled_w = 0, scaled_h = 0;
  Int64 win_x = 0, win_y = 0;
  int win_w = 0, win_h = 0;
};
bool ResampleBitmapWindow(const TPxBitmap& source, const TResampleWindow& window,
                          TResampleFilter filter, TPxBitmap& out, int threads = 1);
