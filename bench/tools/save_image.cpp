// Opens one image and saves it under another name, the format by the extension, with
// parameters given by name (J2000_RATE=1): one whole process, to time against a reference
// encoder that converts one file per process. Exits 1 when either step fails.
#include <cstdio>
#include <string>

#include "imageio/io/image_io.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s IN OUT [NAME=VALUE ...]\n", argv[0]);
    return 2;
  }
  TPxImageIO io;
  io.LoadFromFile(argv[1]);
  if (io.Aborting()) {
    std::fprintf(stderr, "%s: not read\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const std::string setting = argv[i];
    const size_t eq = setting.find('=');
    if (eq == std::string::npos) return 2;
    io.Params().SetProperty(setting.substr(0, eq), setting.substr(eq + 1));
  }
  io.SaveToFile(argv[2]);
  if (io.Aborting()) {
    std::fprintf(stderr, "%s: not written\n", argv[2]);
    return 1;
  }
  return 0;
}
