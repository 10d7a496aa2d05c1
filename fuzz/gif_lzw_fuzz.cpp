// GIF image data: the first three bytes choose the image's size and interlacing, the rest is
// the minimum code size and the sub-blocks.
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/photo/lzw/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int width = 1 + data[0];
  const int height = 1 + (data[1] & 0x7F);
  const bool interlaced = data[1] & 0x80;
  std::vector<Byte> pixels(size_t(width) * size_t(height), data[2]);
  TPxMemStream stream(data + 3, Int64(size - 3));
  GifLzwDecode(stream, height, width, interlaced, pixels.data());
  const Int64 end = stream.Position();
  if (end != 0 && (end < 1 || end > Int64(size - 3))) __builtin_trap();
  return 0;
}
