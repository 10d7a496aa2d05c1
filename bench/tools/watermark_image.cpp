// Stamps the watermarks of a template file onto one image, as a save thread does between
// loading and writing: read the file, draw every watermark, write the result. One whole
// process, to time against a reference tool drawing the same watermarks in one process.
// Exits 1 when the image or the template cannot be read, or the result cannot be written.
//
// Against ImageMagick on a 6000 x 4000 8-bit PPM, with a template of DejaVu Sans 200 px text
// "Brackwater 2015" at the right bottom (offsets 100, opaque, an opaque black shadow 8 px
// off, no blur), a 400 x 200 PNG logo at the left top (offsets 100, scale 100, opaque) and
// opaque lines 100 px wide at angle 0 without an empty centre, the peer draws the same:
//   convert photo.ppm -font DejaVu-Sans -pointsize 200 -gravity SouthEast -fill black
//     -annotate +92+92 'Brackwater 2015' -fill '#EC792C' -annotate +100+100 'Brackwater 2015'
//     -gravity NorthWest logo.png -geometry +100+100 -composite -stroke '#E0E0E0'
//     -strokewidth 100 -draw 'line -50,-50 6050,4049' -draw 'line 6050,-50 -50,4049' out.ppm
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "batch/watermark_draw.h"
#include "batch/watermark_file.h"
#include "imageio/io/image_io.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IMAGE TEMPLATE.bwt OUTPUT\n", argv[0]);
    return 2;
  }
  // Text is measured and drawn with the application's fonts; no window is opened.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  TWatermarksArray watermarks;
  try {
    watermarks = ReadWatermarksFile(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[2], e.what());
    return 1;
  }
  TPxImageIO io;
  io.LoadFromFile(argv[1]);
  if (io.Aborting() || io.PxBitmap()->IsEmpty()) {
    std::fprintf(stderr, "%s: not read\n", argv[1]);
    return 1;
  }
  DrawWatermarks(*io.PxBitmap(), watermarks);
  io.SaveToFile(argv[3]);
  if (io.Aborting()) {
    std::fprintf(stderr, "%s: not written\n", argv[3]);
    return 1;
  }
  return 0;
}
