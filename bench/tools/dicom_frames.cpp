// Reads every frame of a DICOM file one after the other, as the viewer steps through them
// (each frame a load of the file with the next image index), and writes each as an 8-bit
// PGM of its high bytes into a folder: one whole job, to time against dcm2pnm writing the
// same frames. Exits 1 when a frame cannot be read.
#include <cstdio>
#include <string>

#include "imageio/io/file_frames.h"
#include "imageio/io/image_io.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE.dcm OUT_FOLDER\n", argv[0]);
    return 2;
  }
  TPxImageIO io;
  const Integer frames = CountFileFrames(argv[1]);
  for (Integer f = 0; f < frames; ++f) {
    io.Params().SetImageIndex(f);
    io.LoadFromFile(argv[1]);
    const TPxBitmap* b = io.PxBitmap();
    if (io.Aborting() || !b || b->IsEmpty()) {
      std::fprintf(stderr, "%s: frame %d not read\n", argv[1], int(f));
      return 1;
    }
    const std::string name = std::string(argv[2]) + "/frame" + std::to_string(f) + ".pgm";
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (!out) return 1;
    std::fprintf(out, "P5\n%d %d\n255\n", b->Width(), b->Height());
    std::string row(size_t(b->Width()), '\0');
    for (int y = 0; y < b->Height(); ++y) {
      const Byte* line = b->GetScanLine(y);
      for (int x = 0; x < b->Width(); ++x)
        row[size_t(x)] = char(b->PixelFormat() == px16g ? reinterpret_cast<const Word*>(line)[x] >> 8 : line[x]);
      std::fwrite(row.data(), 1, row.size(), out);
    }
    std::fclose(out);
  }
  return frames > 0 ? 0 : 1;
}
