/*
 * Decodes a one-bit image: four variable-length integers, then the rows. The parameters are filled
 * once the header has passed its checks, so a preview ends there without allocating a bitmap. A
 * full decode first weighs the size against the data left, then reads rows straight into the scan
 * lines.
 */
#include "codecs/common/decode_budget.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/wbmp/wbmp.h"
#include "codecs/more/wbmp/wbmp_int.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

// Each byte of the raster is one byte of the 1-bit container.
constexpr Int64 kExpansion = 1;

}  // namespace

void DecodeWbmp(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                Boolean Preview) {
  // The chain stops at the first integer cut short, and the starting values make that fail. An
  // empty stream zeroes type but leaves fixed at 1; one ending after fixed leaves a zero width.
  Cardinal type = 1, fixed = 1, width = 0, height = 0;
  ReadWbmpInt(Stream, type) && ReadWbmpInt(Stream, fixed) && ReadWbmpInt(Stream, width) &&
      ReadWbmpInt(Stream, height);
  if (type != 0 || fixed != 0) {
    Progress.Fail(Format("WBMP: type %u with header %u is not a wireless bitmap", unsigned(type), unsigned(fixed)));
    return;
  }
  // Four groups of 7 bits can exceed what the container's sizes hold.
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
    Progress.Fail(Format("WBMP: the dimensions (%u x %u) are impossible", unsigned(width), unsigned(height)));
    return;
  }
  const TPxGlobalSettings& settings = PxGlobalSettings();
  IOParams.fBitsPerSample = 1;
  IOParams.fSamplesPerPixel = 1;
  IOParams.fWidth = Integer(width);
  IOParams.fHeight = Integer(height);
  IOParams.fOriginalWidth = Integer(width);
  IOParams.fOriginalHeight = Integer(height);
  // The header carries no resolution, so the global defaults stand in.
  IOParams.SetDpiX(settings.DefaultDPIX);
  IOParams.SetDpiY(settings.DefaultDPIY);
  IOParams.FreeColorMap();
  if (Preview) return;

  TStreamReader reader(Stream);
  // Rows in the stream end at a whole byte: 10 pixels take 2. A container row may be longer, so
  // only these bytes are read into it.
  const Int64 row_bytes = (Int64(width) + 7) / 8;
  if (!FitsDecodeBudget(PixelFormatRowLen(px1g, width) * Int64(height), reader.Remaining(), kExpansion)) {
    Progress.Fail(ExceedsFileReason("WBMP", width, height));
    return;
  }
  if (!Bitmap.Allocate(int(width), int(height), px1g)) {
    Progress.Fail(NoMemoryReason("WBMP", width, height));
    return;
  }
  TRowProgress progress(Progress, height);
  for (Int64 y = 0; y < Int64(height); ++y) {
    // Both forms have a set bit white; short data leaves the rows as allocated.
    Stream.Read(Bitmap.GetScanLine(int(y)), row_bytes);
    progress.Done(y);
    if (progress.Aborted()) return;
  }
}
