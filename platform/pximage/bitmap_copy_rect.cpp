// Copying a rectangle of pixels (and alpha) from one image into another.
#include <algorithm>
#include <cstring>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/row_span.h"

bool TPxBitmap::CopyRectTo(TPxBitmap& dest, int sx, int sy, int dx, int dy, int w,
                           int h) const {
  if (dest.format_ != format_) return false;
  if (&dest == this) {
    // Overlapping rows of one image: copy from a snapshot.
    const TPxBitmap snapshot(*this);
    return snapshot.CopyRectTo(dest, sx, sy, dx, dy, w, h);
  }
  if (IsEmpty() || dest.IsEmpty()) return true;
  // Clip against both images, moving the other corner along.
  Int64 x0 = sx, y0 = sy, x1 = dx, y1 = dy, cw = w, ch = h;
  if (x0 < 0) { cw += x0; x1 -= x0; x0 = 0; }
  if (y0 < 0) { ch += y0; y1 -= y0; y0 = 0; }
  if (x1 < 0) { cw += x1; x0 -= x1; x1 = 0; }
  if (y1 < 0) { ch += y1; y0 -= y1; y1 = 0; }
  cw = std::min({cw, Int64(width_) - x0, Int64(dest.width_) - x1});
  ch = std::min({ch, Int64(height_) - y0, Int64(dest.height_) - y1});
  if (cw <= 0 || ch <= 0) return true;
  const int bits = BitCount();
  for (Int64 y = 0; y < ch; ++y)
    PxCopySpan(GetScanLine(int(y0 + y)), int(x0), dest.GetScanLine(int(y1 + y)), int(x1),
               int(cw), bits);
  if (alpha_) {
    TPxBitmap& da = dest.AlphaChannel();
    const bool dest_full = da.full_;
    alpha_->CopyRectTo(da, int(x0), int(y0), int(x1), int(y1), int(cw), int(ch));
    da.full_ = dest_full && alpha_->full_;
  } else if (dest.alpha_) {
    for (Int64 y = 0; y < ch; ++y)
      std::memset(dest.alpha_->GetScanLine(int(y1 + y)) + x1, 255, size_t(cw));
  }
  return true;
}
