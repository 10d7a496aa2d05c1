// Lists camera RAW files the way the browser does, one after the other: each file's
// parameters, then its thumbnail (the EXIF thumbnail, else the preview the file carries,
// else a decode), and ends: one whole process, to time the decoders' work per listed file.
// "-p PLUGIN" loads the RAW plug-in first, as the program does at start, and reads the files
// by their extension through it; without it the built-in reader reads them. "-P" reads the
// parameters alone, the part of the listing every file pays for.
//   bw_raw_browse [-P] [-p PLUGIN] FILE...
// Exits 1 when a file cannot be read.
#include <cstdio>
#include <cstring>

#include "imageio/io/image_io.h"
#include "imageio/plugins/format_plugins.h"
#include "imagebase/registry/file_types.h"

int main(int argc, char** argv) {
  int first = 1;
  const bool parameters_only = argc >= 2 && std::strcmp(argv[1], "-P") == 0;
  if (parameters_only) ++first;
  const bool plugin = argc >= first + 2 && std::strcmp(argv[first], "-p") == 0;
  if (plugin) {
    if (LoadFormatPlugin(argv[first + 1]) == 0) {
      std::fprintf(stderr, "%s: not loaded\n", argv[first + 1]);
      return 1;
    }
    first += 2;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [-P] [-p PLUGIN] FILE...\n", argv[0]);
    return 2;
  }
  int failed = 0;
  for (int i = first; i < argc; ++i) {
    TPxImageIO params;
    if (plugin) params.ParamsFromFile(argv[i]);
    else params.ParamsFromFileFormat(argv[i], ftCameraRAW);
    if (parameters_only) {
      if (params.Aborting() || params.Params().Width() <= 0) {
        std::fprintf(stderr, "%s: not read\n", argv[i]);
        ++failed;
      }
      continue;
    }
    TPxImageIO thumbnail;
    thumbnail.Params().SetGetThumbnail(true);
    thumbnail.Params().SetRAW_GetExifThumbnail(true);
    if (plugin) thumbnail.LoadFromFile(argv[i]);
    else thumbnail.LoadFromFileFormat(argv[i], ftCameraRAW);
    if (params.Aborting() || params.Params().Width() <= 0 || thumbnail.Aborting() || thumbnail.PxBitmap()->IsEmpty()) {
      std::fprintf(stderr, "%s: not read\n", argv[i]);
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
