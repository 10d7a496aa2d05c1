// Filling the whole image or a rectangle with a colour, and changing the canvas size.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/row_span.h"

void TPxBitmap::Fill(TColor color) {
  if (IsEmpty()) return;
  // The corners are inclusive, hence the - 1.
  FillRect(0, 0, width_ - 1, height_ - 1, color);
}

void TPxBitmap::FillRect(int x1, int y1, int x2, int y2, TColor color) {
  if (IsEmpty()) return;
  // Corners may come in either order. They are sorted before clipping, so that a rectangle wholly
  // outside the image ends with x1 > x2 or y1 > y2 and is dropped.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_ - 1);
  y2 = std::min(y2, height_ - 1);
  if (x1 > x2 || y1 > y2) return;
  Byte pixel[8] = {};
  PxPixelOfColor(color, format_, palette_.data(), palette_used_, pixel);
  const int bits = BitCount();
  // Only the first row is painted pixel by pixel; it then serves as the pattern for the rows
  // below.
  PxFillSpan(GetScanLine(y1), x1, x2 - x1 + 1, pixel, bits);
  const Byte* first = GetScanLine(y1);
  // First and last byte of the span, both inclusive: in px24RGB, x1 = 2 and x2 = 4 give bytes 6 to
  // 14.
  const size_t from = bits == 1 ? size_t(x1) / 8 : size_t(x1) * size_t(bits / 8);
  const size_t to = bits == 1 ? size_t(x2) / 8 : size_t(x2 + 1) * size_t(bits / 8) - 1;
  for (int y = y1 + 1; y <= y2; ++y) {
    // When a 1-bit span starts or ends inside a byte, that byte also holds pixels outside the
    // rectangle, which a byte copy would overwrite.
    if (bits == 1 && ((x1 & 7) || ((x2 + 1) & 7)))
      PxFillSpan(GetScanLine(y), x1, x2 - x1 + 1, pixel, bits);
    else
      std::memcpy(GetScanLine(y) + from, first + from, to - from + 1);
  }
}

namespace {

// Takes TPxHAlign and TPxVAlign by their numbers, 1 for centre and 2 for right or bottom. A
// smaller canvas gives a negative offset, (10 - 15) / 2 = -2, and CopyRectTo clips what falls
// outside.
int AlignedOffset(int outer, int inner, int align) {
  if (align == 1) return (outer - inner) / 2;
  if (align == 2) return outer - inner;
  return 0;
}

}  // namespace

void TPxBitmap::Resize(int new_width, int new_height, TColor background, int alpha,
                       TPxHAlign halign, TPxVAlign valign) {
  if (new_width <= 0 || new_height <= 0) return;
  TPxBitmap canvas;
  if (!canvas.Allocate(new_width, new_height, format_ == pxnull ? px24RGB : format_)) return;
  canvas.palette_ = palette_;
  canvas.palette_used_ = palette_used_;
  canvas.access_ = access_;
  canvas.Fill(background);
  const Byte new_alpha = Byte(std::clamp(alpha, 0, 255));
  // This has to precede CopyRectTo, which then puts the image's own alpha over the new value, or
  // 255 where the image has no alpha channel.
  if (alpha_ || new_alpha != 255) {
    TPxBitmap& a = canvas.AlphaChannel();
    std::memset(a.Bits(), new_alpha, a.BitsSize());
    a.full_ = new_alpha == 255;
  }
  if (!IsEmpty()) {
    CopyRectTo(canvas, 0, 0, AlignedOffset(new_width, width_, halign),
               AlignedOffset(new_height, height_, valign), width_, height_);
  }
  TakeImage(canvas);
}
