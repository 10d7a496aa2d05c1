// TIFF LZW strips: the first byte chooses the line size and fill order; the rest is the strip,
// decoded line by line until the decoder stops.
#include <cstdint>
#include <cstring>
#include <memory>

#include "codecs/photo/lzw/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Integer line = 1 + (data[0] & 0x7F) * 13;
  const Integer fill_order = data[0] & 0x80 ? 2 : 1;
  // An exact-size copy, so that a read past the strip is caught.
  const size_t strip_size = size - 1;
  std::unique_ptr<Byte[]> strip(new Byte[strip_size ? strip_size : 1]);
  if (strip_size) std::memcpy(strip.get(), data + 1, strip_size);
  void* id = nullptr;
  for (int i = 0; i < 4096; ++i) {
    Byte* out = TiffLzwDecode(strip.get(), Integer(strip_size), line, id, fill_order);
    if (!out) break;
    volatile Byte sink = out[line - 1];
    (void)sink;
  }
  TiffLzwDecode(nullptr, 0, 0, id, fill_order);
  return 0;
}
