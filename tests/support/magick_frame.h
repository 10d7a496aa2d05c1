// One image (or every frame of it) as ImageMagick decodes it, and the same view of our
// containers, so that codec tests compare pixels with the reference decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pximage/bitmap.h"

namespace bwtest {

struct RgbaFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;    // red, green, blue per pixel, row by row
  std::vector<uint8_t> alpha;  // one value per pixel, 255 opaque
  bool ok() const { return width > 0 && height > 0; }
};

// Whether ImageMagick's complaint about a damaged file still lets its pixels count.
enum class MagickStatus { MustSucceed, MayComplain };

// Frame index -1 reads the whole file as ImageMagick would show its first image. Empty
// when ImageMagick fails (or, with MayComplain, writes nothing).
RgbaFrame MagickDecode(const std::string& path, int frame = -1,
                       MagickStatus status = MagickStatus::MustSucceed);

// Every frame of a multi-frame file, as stored (not composed), from one ImageMagick run.
std::vector<RgbaFrame> MagickDecodeFrames(const std::string& path);

// Any container as 8-bit red, green, blue (through the container's own conversion), with
// its alpha channel or an opaque one.
RgbaFrame BitmapFrame(const TPxBitmap& bitmap);

// Largest difference of any sample; the largest int when the sizes differ, so that no bound
// on the difference holds for frames of different sizes.
int MaxRgbDifference(const RgbaFrame& a, const RgbaFrame& b);
int MaxAlphaDifference(const RgbaFrame& a, const RgbaFrame& b);

}  // namespace bwtest
