/*
 * Writes a bitmap as a one-bit image, header integers first and then the rows at their full size.
 * Other pixel formats are converted into a local copy, so the caller's bitmap stays as it was.
 */
#include <string>

#include "codecs/common/empty_image.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/wbmp/wbmp.h"
#include "codecs/more/wbmp/wbmp_int.h"
#include "platform/pximage/pixel_convert.h"

void EncodeWbmp(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& /*IOParams*/, TProgressRec& Progress) {
  if (RefuseEmptyImage(Bitmap, Progress, "WBMP")) return;
  TPxBitmap copy;
  const TPxBitmap* source = &Bitmap;
  if (Bitmap.PixelFormat() != px1g) {
    if (!PxConvertBitmap(Bitmap, copy, px1g)) {
      Progress.Abort();
      return;
    }
    source = &copy;
  }
  // Sizes of any length are written whole: the integers grow by a byte per 7 bits.
  std::string header;
  // The type and the fixed header are both zero and take a byte each.
  AppendWbmpInt(header, 0);
  AppendWbmpInt(header, 0);
  AppendWbmpInt(header, Cardinal(source->Width()));
  AppendWbmpInt(header, Cardinal(source->Height()));
  if (!SafeStreamWrite(Stream, Progress, header.data(), Int64(header.size()))) return;
  // Only bytes holding pixels are written, 2 for a width of 10, without any padding the scan line
  // has.
  const Int64 row_bytes = (Int64(source->Width()) + 7) / 8;
  TRowProgress progress(Progress, source->Height());
  for (int y = 0; y < source->Height(); ++y) {
    if (!SafeStreamWrite(Stream, Progress, source->GetScanLine(y), row_bytes)) return;
    progress.Done(y);
    if (progress.Aborted()) return;
  }
}
