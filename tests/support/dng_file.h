// Small DNG files made here (no camera RAW samples ship with the system): a Bayer sensor of
// 16-bit samples behind a small RGB thumbnail, built tag by tag.
#pragma once

#include <cstdint>
#include <vector>

namespace bwtest {

struct DngPicture {
  int width = 64, height = 48;         // even: whole 2 x 2 cells of the colour filter
  int thumb_width = 16, thumb_height = 12;
  bool black_thumb = false;  // a thumbnail that the EXIF reader does not take as one
  int black = 0;             // the sensor's black level, 0 for none stated
  int sensor_bytes_missing = 0;  // the sensor data stored this much short of their stated length
  int stated_width = 0, stated_height = 0;  // the sensor's size as its tags give it, 0 for the true one
  // A GrayResponseCurve of 9 values in the first directory whose values lie this many bytes
  // past the file's end; 0 for none.
  uint32_t curve_past_end = 0;
};

std::vector<uint8_t> MakeDng(const DngPicture& picture);
// The thumbnail's pixel (x, y) as red, green, blue (unless it is black).
void DngThumbPixel(int x, int y, uint8_t rgb[3]);

}  // namespace bwtest
