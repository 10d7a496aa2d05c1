// Counts the pages of any byte sequence taken as a TIFF, from the start and from an offset
// inside it: the walk must end, whatever the directory chain does.
#include <cstdint>
#include <cstdlib>

#include "codecs/photo/tiff/tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  const Integer pages = CountTiffFrames(stream);
  if (pages < 0 || Int64(pages) > Int64(size)) std::abort();
  if (size > 16) {
    stream.SetPosition(size % 16);
    if (CountTiffFrames(stream) < 0) std::abort();
  }
  return 0;
}
