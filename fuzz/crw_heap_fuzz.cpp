// Walks any byte sequence as the heap of a CRW file: the EXIF fields, maker note and
// thumbnail, then the largest JPEG. Heaps that point at themselves or an ancestor, lengths
// past the end and deep nesting must all end.
#include <cstdint>

#include "codecs/more/raw/raw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPxMemStream stream(data, Int64(size));
  TIOParamsVals params;
  ReadCrwExif(stream, params);
  TPxBitmap bitmap;
  ExtractCrwJpeg(bitmap, stream);
  return 0;
}
