/*
 * Turns a bitmap into a QImage by bringing the pixels to px24RGB, in a temporary where needed,
 * then copying them row by row. The alpha channel is taken from the source bitmap, not from the
 * temporary, and decides which of the two copy routines runs.
 */
#include "ui/pximage_qimage.h"

#include <cstring>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/black_white.h"

namespace {

// Rows of a px24RGB container are blue, green, red: the same bytes as QImage's BGR888.
QImage CopyBgrRows(const TPxBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_BGR888);
  if (image.isNull()) return image;
  // QImage pads its rows to four bytes, so only the pixel bytes are copied: a width of 5 fills 15
  // of 16.
  const size_t row_bytes = size_t(bitmap.Width()) * 3;
  for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(image.scanLine(y), bitmap.GetScanLine(y), row_bytes);
  return image;
}

QImage WithAlpha(const TPxBitmap& bitmap, const TPxBitmap& alpha) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const Byte* bgr = bitmap.GetScanLine(y);
    const Byte* a = alpha.GetScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.Width(); ++x, bgr += 3) out[x] = qRgba(bgr[2], bgr[1], bgr[0], a ? a[x] : 255);
  }
  return image;
}

}  // namespace

QImage PxBitmapToQImage(const TPxBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  const TPxBitmap* rgb = &bitmap;
  TPxBitmap converted;
  if (bitmap.PixelFormat() != px24RGB) {
    converted.Assign(bitmap);
    PxShowBlackWhite(bitmap, converted, px24RGB);
    converted.SetPixelFormat(px24RGB);
    // Both copy routines step three bytes per pixel, so a bitmap still in another format must not
    // reach them.
    if (converted.PixelFormat() != px24RGB) return {};
    rgb = &converted;
  }
  const TPxBitmap* alpha = bitmap.AlphaChannelIfAny();
  if (alpha && !alpha->IsEmpty() && !alpha->Full()) return WithAlpha(*rgb, *alpha);
  return CopyBgrRows(*rgb);
}
