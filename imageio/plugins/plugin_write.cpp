// The registry's writer and content test for plug-in formats.
#include <new>
#include <vector>

#include "imageio/plugins/format_plugins.h"
#include "imageio/plugins/plugin_call.h"
#include "imageio/plugins/plugin_pixels.h"

void PluginWriteImage(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  TPxIOPlugin* plugin = FindPluginByType(IOParams.FileType());
  if (!plugin) return;
  TPXPCallContext context{&Progress, &Stream, &IOParams};
  // Clears an abort left over from an earlier run, so that this write starts with a clean flag.
  if (Progress.Aborting) Progress.Aborting->store(false);
  Integer width = Bitmap.Width(), height = Bitmap.Height(), code = Bitmap.PixelFormat();
  const Int64 row = PluginRowBytes(code, width);
  // A code that is no pixel format gives -1 here and a width of zero gives 0, so both stop before
  // a buffer is sized.
  if (row <= 0 || height <= 0) return Progress.Fail("the image cannot be handed to the plug-in in its pixel format");
  std::vector<Byte> buffer;
  try {
    buffer.resize(size_t(row) * size_t(height));
  } catch (const std::bad_alloc&) {
    return Progress.Fail(NoMemoryReason("plug-in", width, height));
  }
  // Rows are packed without padding: five 24-bit pixels take 15 bytes, so row 2 starts at byte 30.
  for (Integer y = 0; y < height; ++y) ContainerRowToPlugin(Bitmap.GetScanLine(y), buffer.data() + size_t(row) * y, code, width);
  TPluginCall call(*plugin, context);
  // The plug-in gets addresses, not values: the three locals and the buffer must stay alive until
  // PXP_ExecuteWrite returns.
  plugin->PXP_SetInfo(call.Handle(), PXP_INFO_WIDTH, &width);
  plugin->PXP_SetInfo(call.Handle(), PXP_INFO_HEIGHT, &height);
  plugin->PXP_SetInfo(call.Handle(), PXP_INFO_PIXELFORMAT, &code);
  plugin->PXP_SetInfo(call.Handle(), PXP_INFO_DATA, buffer.data());
  plugin->PXP_ExecuteWrite(call.Handle());
}

Boolean PluginTryImage(TStream& Stream, Integer TryingFormat) {
  TPxIOPlugin* plugin = FindPluginByType(TryingFormat);
  if (!plugin) return false;
  // A content test has neither progress nor parameters, so callbacks run with this context find
  // null there.
  TPXPCallContext context{nullptr, &Stream, nullptr};
  TPluginCall call(*plugin, context);
  return plugin->PXP_ExecuteTry(call.Handle()) != 0;
}
