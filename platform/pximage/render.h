// Drawing one image into another: a source rectangle scaled into a destination rectangle
// with a resampling filter, as the image view, the thumbnail grid and the watermarks do.
#pragma once

#include "platform/pximage/render_operation.h"
#include "platform/pximage/resample_filter.h"

class TPxBitmap;

// Copies the rectangle (x_src, y_src, dx_src, dy_src) of Source, scaled to dx_dst x dy_dst,
// into Dest at (x_dst, y_dst). Both rectangles are clipped to their images (a clipped
// source rectangle shrinks the destination rectangle in proportion); only the visible part
// of the scaled image is computed, so a large zoom costs what it shows. The pixels are
// converted to Dest's format; when Source has an alpha channel its values are copied into
// Dest's. Equal sizes copy without filtering.
void RenderToTPxBitmap(const TPxBitmap& source, TPxBitmap& dest, int x_dst, int y_dst, int dx_dst,
                       int dy_dst, int x_src, int y_src, int dx_src, int dy_src,
                       TResampleFilter filter);

// The same rectangles, blended: each scaled source pixel is combined with the pixel under
// it by render_operation and mixed in by the source pixel's alpha, times transparency
// (0 fully transparent, 255 and above opaque), times opacity (0.0 to 1.0). Dest's alpha
// channel, when it has one, gains the drawn coverage.
void RenderToTPxBitmapEx(const TPxBitmap& source, TPxBitmap& dest, int x_dst, int y_dst, int dx_dst,
                         int dy_dst, int x_src, int y_src, int dx_src, int dy_src, int transparency,
                         TResampleFilter filter, TPxRenderOperation render_operation, double opacity);
