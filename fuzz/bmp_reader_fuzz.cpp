// Decodes any byte sequence as a bitmap file, and as an in-memory bitmap without file
// header: the parameters-only pass, then the full decode to palette indices or colours,
// with and without the alpha mask. None may crash, hang or raise.
#include <cstdint>
#include <cstdlib>

#include "codecs/more/bmp/bmp.h"
#include "codecs/more/bmp/metafile_detect.h"
#include "fuzz/fuzz_progress.h"

namespace {

// Larger claims only run the same row loops longer.
constexpr Int64 kMaxPixels = Int64(1) << 20;

bool Decode(TStream& stream, TIOParamsVals& params, Integer block, bool preview, bool missing_head,
            bool ignore_alpha) {
  stream.SetPosition(0);
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  TFuzzProgress progress;
  DecodeBmp(stream, bitmap, params, progress.rec, mask,
            {.BlockDim = block, .Preview = preview, .MissingFileHead = missing_head, .IgnoreAlpha = ignore_alpha});
  if (mask && (mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height())) std::abort();
  return !progress.Aborted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  const uint8_t pick = size ? data[size - 1] : 0;
  const bool missing_head = (pick & 1) != 0;
  const Integer block = (pick & 2) ? Integer(size) : 0;
  TIOParamsVals params;
  if (!Decode(stream, params, block, true, missing_head, false)) return 0;
  if (Int64(params.Width()) * params.Height() > kMaxPixels) return 0;
  TIOParamsVals full;
  full.IsNativePixelFormat = (pick & 4) != 0;
  Decode(stream, full, block, false, missing_head, (pick & 8) != 0);
  stream.SetPosition(0);
  IsWmfStream(stream);
  IsEmfStream(stream);
  return 0;
}
