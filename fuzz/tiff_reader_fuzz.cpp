// Decodes any byte sequence as a TIFF file: the parameters-only pass, then the page with its
// pixels in the forms callers ask for (native formats, alpha, thumbnail limits, a single
// tile, a sub-image, orientation). None may crash, hang or raise anything but a stream or
// decompression error.
#include <cstdint>
#include <cstdlib>

#include "codecs/photo/lzw/lzw_install.h"
#include "codecs/photo/tiff/tiff.h"
#include "fuzz/fuzz_progress.h"
#include "imagebase/params/params.h"
#include "platform/core/exception.h"
#include "platform/pximage/bitmap.h"

namespace {

// Larger pages are only a slower run of the same code; they stop after the parameters.
constexpr Int64 kMaxPixels = Int64(1) << 22;

bool Decode(TStream& stream, TIOParamsVals& params, TPxBitmap* bitmap, bool preview, bool ignore_alpha,
            bool thumbnail, bool exif_from_base) {
  stream.SetPosition(0);
  TFuzzProgress progress;
  std::unique_ptr<TPxMask> mask;
  Integer pages = 0;
  try {
    DecodeTiff(bitmap, stream, pages, &params, progress.rec, mask, {.Preview = preview, .IgnoreAlpha = ignore_alpha, .IsThumbnail = thumbnail, .ExifOffsetsFromBase = exif_from_base});
  } catch (const Exception&) {
    return false;
  }
  if (pages < 0) std::abort();
  if (!progress.Aborted() && bitmap && !preview && mask && !bitmap->IsEmpty() &&
      (mask->Width() != bitmap->Width() || mask->Height() != bitmap->Height()))
    std::abort();
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (InstallDefaultLzwCoders(PxGlobalSettings()), true);
  (void)installed;
  TPxMemStream stream(data, Int64(size));
  TIOParamsVals params;
  if (!Decode(stream, params, nullptr, true, true, false, false)) return 0;
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  // The last byte picks the variant, so the fuzzer reaches each of them.
  const uint8_t pick = size ? data[size - 1] : 0;
  TIOParamsVals full;
  full.IsNativePixelFormat = pick & 1;
  full.SetTIFF_EnableAdjustOrientation(pick & 2);
  full.SetTIFF_ImageIndex((pick >> 2) & 1);
  if (pick & 0x08) full.SetTIFF_GetTile((pick >> 4) & 3);
  if (pick & 0x40) full.SetTIFF_SubIndex(0);
  TPxBitmap bitmap;
  Decode(stream, full, &bitmap, false, pick & 0x80, (pick & 0x30) == 0x30, pick & 0x20);
  return 0;
}
