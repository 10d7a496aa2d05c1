// A folder holding a file of every kind the program reads, made with ImageMagick: the start
// test opens each of them, and the Xvfb test photographs the grid of them.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace bwtest {

struct MadeImage {
  const char* name;
  const char* make;  // ImageMagick arguments before the output name
};

inline const MadeImage kEveryKind[] = {
    {"gif_static.gif", "-size 64x48 plasma:fractal -seed 1"},
    {"gif_animated.gif", "-delay 10 -size 64x48 xc:red xc:blue xc:green"},
    {"gif_interlaced.gif", "-size 64x48 gradient:red-blue -interlace GIF"},
    {"gif87.gif", "-size 64x48 gradient:green-yellow -format GIF87"},
    {"tiff_lzw.tif", "-size 64x48 plasma:fractal -seed 2 -compress LZW"},
    {"tiff_packbits.tif", "-size 64x48 plasma:fractal -seed 3 -compress RLE"},
    {"photo.png", "-size 64x48 gradient:red-blue"},
    {"photo.bmp", "-size 64x48 plasma:fractal -seed 4"},
    {"icon.ico", "-size 32x32 gradient:blue-white"},
    {"colour.ppm", "-size 64x48 plasma:fractal -seed 5"},
    {"grey.pgm", "-size 64x48 gradient:black-white"},
    {"bilevel.pbm", "-size 64x48 pattern:checkerboard"},
    {"cmyk.jpg", "-size 64x48 'xc:rgb(200,80,40)' -colorspace CMYK -quality 100"},
    {"photo.jpg", "-size 64x48 plasma:fractal -seed 6"},
    {"targa.tga", "-size 64x48 plasma:fractal -seed 7"},
    {"targa_rle.tga", "-size 64x48 plasma:fractal -seed 8 -compress RLE"},
    {"paint.pcx", "-size 64x48 plasma:fractal -seed 9"},
    {"pages.dcx", "-size 64x48 plasma:fractal -seed 10"},
    {"photo.jp2", "-size 64x48 plasma:fractal -seed 11"},
    {"layers.psd", "-size 64x48 plasma:fractal -seed 12"},
    {"phone.wbmp", "-size 64x48 pattern:checkerboard"},
};

// Makes every kind in the folder.
testing::AssertionResult MakeEveryKind(const std::string& folder);

}  // namespace bwtest
