// Turns one JPEG file a quarter turn clockwise without decoding it, from one file to
// another, as the browser's rotate command does (markers copied, trimmed edges), and ends:
// one whole process, to time against jpegtran -rotate 90 -trim -copy all. With --exif the
// EXIF block is refreshed too. Exits 1 when the file cannot be turned.
#include <cstdio>
#include <cstring>

#include "imageio/formats/jpeg_lossless.h"

int main(int argc, char** argv) {
  const bool exif = argc == 4 && std::strcmp(argv[1], "--exif") == 0;
  if (argc != 3 && !exif) {
    std::fprintf(stderr, "usage: %s [--exif] INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  const char* input = argv[argc - 2];
  const char* output = argv[argc - 1];
  if (!TransformJpegFileLossless(input, output, jtRotate90, false, jmCopyAll, TRect{}, exif)) {
    std::fprintf(stderr, "%s: not turned\n", input);
    return 1;
  }
  return 0;
}
