// Decodes any byte sequence as a JPEG file: the parameters-only pass, then the full decode
// in the pixel forms callers ask for (with or without colour management), the profile
// assembly and the length walk. None may
// crash, hang or raise.
#include <cstdint>
#include <cstdlib>

#include "codecs/photo/jpeg/jpeg.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"

namespace {

Integer Decode(TStream& stream, TIOParamsVals& params, bool preview, bool raw, bool invert, bool native,
               Integer max_rows, bool& aborted) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  const Integer rows =
      DecodeJpeg(stream, bitmap, params, progress,
                 {.Preview = preview, .RawComponents = raw, .InvertCMYK = invert, .MaxRows = max_rows, .NativePixelFormat = native});
  aborted = abort.load();
  if (!preview && !aborted && rows > bitmap.Height()) std::abort();
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  TIOParamsVals params;
  bool aborted = false;
  Decode(stream, params, true, false, false, false, -1, aborted);
  // Every claimed size is decoded: the reader itself must refuse what the data cannot
  // describe, within the fuzzer's allocation and memory limits.
  if (aborted) return 0;
  // The last byte picks the variant, so the fuzzer reaches each of them.
  const uint8_t pick = size ? data[size - 1] : 0;
  TIOParamsVals full;
  full.SetJPEG_Scale(TIOJPEGScale(pick % 5));
  full.SetJPEG_DCTMethod(TIOJPEGDctMethod((pick >> 3) % 3));
  full.SetJPEG_EnableAdjustOrientation((pick & 0x20) != 0);
  // The byte before it turns colour management on, so that embedded profiles convert rows.
  PxGlobalSettings().EnableCMS = size > 1 && (data[size - 2] & 1) != 0;
  Decode(stream, full, false, (pick & 0x40) != 0, (pick & 0x80) != 0, (pick & 1) != 0,
         (pick & 6) == 6 ? Integer(pick >> 4) : -1, aborted);

  PxGlobalSettings().EnableCMS = false;
  stream.SetPosition(0);
  TIOParamsVals icc;
  ReadJpegIccProfile(stream, icc);
  stream.SetPosition(0);
  const Integer length = GetJpegStreamLength(stream);
  if (length < 0 || length > Integer(size)) std::abort();
  return 0;
}
