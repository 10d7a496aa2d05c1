// The built-in camera RAW reader over any byte sequence: the content test, then the decode
// with the EXIF data of the file's TIFF structure or CRW heap. The first byte chooses the
// options: half size, native formats, the thumbnail road, colours matched to the thumbnail,
// a preview first.
#include <cstdint>

#include "codecs/more/raw/raw.h"
#include "fuzz/fuzz_progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  TPxMemStream stream(data + 1, Int64(size - 1));
  if (!IsCameraRawStream(stream)) return 0;
  TIOParamsVals params;
  params.SetRAW_HalfSize((options & 1) != 0);
  params.IsNativePixelFormat = (options & 2) != 0;
  params.SetRAW_GetExifThumbnail((options & 4) != 0);
  params.SetRAW_AutoAdjustColors((options & 8) != 0);
  TPxBitmap bitmap;
  if (options & 16) {
    TFuzzProgress preview;
    DecodeCameraRaw(stream, bitmap, params, preview.rec, true);
    stream.SetPosition(0);
  }
  TFuzzProgress progress;
  DecodeCameraRaw(stream, bitmap, params, progress.rec, false);
  return 0;
}
