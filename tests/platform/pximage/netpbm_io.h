// Just enough binary PPM to hand 24-bit images to the reference tools and read their
// answers back.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pximage/bitmap.h"

namespace pxtest {

inline bool WritePpm(const TPxBitmap& b, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << b.Width() << " " << b.Height() << "\n255\n";
  for (int y = 0; y < b.Height(); ++y) {
    const Byte* p = b.GetScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 3) {
      const char rgb[3] = {char(p[2]), char(p[1]), char(p[0])};
      out.write(rgb, 3);
    }
  }
  return bool(out);
}

// A P6 file with maxval 255 as px24RGB; an empty image on anything else.
inline TPxBitmap ReadPpm(const std::string& path) {
  TPxBitmap b;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || !b.Allocate(w, h, px24RGB)) return TPxBitmap();
  for (int y = 0; y < h; ++y) {
    Byte* p = b.GetScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      char rgb[3];
      in.read(rgb, 3);
      p[0] = Byte(rgb[2]);
      p[1] = Byte(rgb[1]);
      p[2] = Byte(rgb[0]);
    }
  }
  return in ? std::move(b) : TPxBitmap();
}

}  // namespace pxtest
