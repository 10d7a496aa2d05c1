// The plug-in host's read road over any byte sequence, through the tests' own plug-in (TINY
// files, whose header states the size and pixel format the plug-in then reports as it
// stands): the host must refuse whatever the plug-in claims that its data cannot hold. The
// first byte chooses the options: the host reading the file's metadata, native formats, a
// preview first, the thumbnail road.
#include <cstdint>
#include <mutex>

#include "fuzz/fuzz_progress.h"
#include "imageio/plugins/format_plugins.h"
#include "imagebase/registry/file_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    if (LoadFormatPlugin(BW_TINY_PLUGIN) != ftFirstPlugin + 2) __builtin_trap();
  });
  if (size < 1) return 0;
  const uint8_t options = data[0];
  TPxMemStream stream(data + 1, Int64(size - 1));
  TIOParamsVals params;
  params.SetFileType(ftFirstPlugin);
  params.SetRAW_ExtraParams(options & 1 ? "meta" : "");
  params.IsNativePixelFormat = (options & 2) != 0;
  if (options & 8) params.SetGetThumbnail(true);
  TPxBitmap bitmap;
  if (options & 4) {
    TFuzzProgress preview;
    PluginReadImage(stream, bitmap, params, preview.rec, true);
    stream.SetPosition(0);
  }
  TFuzzProgress progress;
  PluginReadImage(stream, bitmap, params, progress.rec, false);
  return 0;
}
