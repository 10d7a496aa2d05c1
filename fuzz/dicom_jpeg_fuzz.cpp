// DICOM's own JPEG decoders on any byte sequence: the first byte chooses the 12-bit DCT
// decoder (with or without the YCbCr conversion) or the lossless one; the rest is the data.
// Whatever they answer, a success must come with every sample its frame header declares,
// none above its precision.
#include <cstdint>
#include <string>

#include "codecs/more/dicom/dicom_extended_jpeg.h"
#include "codecs/more/dicom/dicom_lossless_jpeg.h"

namespace {

// Larger frames decode alike, only slower: the fuzzer's time goes to more inputs instead.
constexpr Int64 kMaxSamples = Int64(1) << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  TJpegSamples img;
  std::string why;
  const bool ok = choice % 3 == 2 ? DecodeLosslessJpeg(data + 1, size - 1, kMaxSamples, img, why)
                                  : DecodeExtendedJpeg(data + 1, size - 1, kMaxSamples, choice % 3 == 1, img, why);
  if (!ok) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  if (img.Samples.size() != size_t(img.Width) * size_t(img.Height) * size_t(img.Components)) __builtin_trap();
  for (Word s : img.Samples)
    if (img.Precision < 16 && s >> img.Precision) __builtin_trap();
  return 0;
}
