// Opens one image file the way the viewer does, from the file to pixels in a new container,
// and ends: one whole process, to time against a reference tool that decodes one file per
// process. A second argument names the format by its type number instead of the extension.
// "-p PLUGIN" loads a format plug-in first, as the program does at start.
// Exits 1 when the file cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imageio/io/image_io.h"
#include "imageio/plugins/format_plugins.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "-p") == 0) {
    if (LoadFormatPlugin(argv[2]) == 0) {
      std::fprintf(stderr, "%s: not loaded\n", argv[2]);
      return 1;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s [-p PLUGIN] IMAGE [TYPE]\n", argv[0]);
    return 2;
  }
  TPxImageIO io;
  if (argc == 3) io.LoadFromFileFormat(argv[1], std::atoi(argv[2]));
  else io.LoadFromFile(argv[1]);
  if (io.Aborting() || !io.PxBitmap() || io.PxBitmap()->IsEmpty()) {
    std::fprintf(stderr, "%s: not read\n", argv[1]);
    return 1;
  }
  return 0;
}
