// Small Canon CRW files made here (no camera samples ship with the system): the CIFF heap
// (values first, then the directory and its offset, sub-heaps nested as values) around
// sensor data in the camera's compressed coding, as much as LibRaw needs to identify the
// camera and decode the sensor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bwtest {

// A heap: its values, then its directory (count and 10-byte entries), then the directory's
// offset. Entry offsets count from the heap's start.
struct CiffHeap {
  struct Entry {
    uint16_t type;
    std::vector<uint8_t> value;
    bool self_pointing = false;  // a sub-heap entry that points at its own heap
  };
  std::vector<Entry> entries;

  std::vector<uint8_t> Build() const;
};

// A little-endian CRW file: the 26-byte header, then the root heap.
std::vector<uint8_t> CiffFile(const CiffHeap& root);

// Zero-terminated texts one after the other, as the camera's make and model are stored.
std::vector<uint8_t> CiffTexts(const std::string& a, const std::string& b = {});

struct CrwPicture {
  int width = 128, height = 64;  // width a multiple of 64: the coding's blocks fill the rows
  std::string make = "Canon", model = "Canon PowerShot Test";
  std::vector<uint8_t> preview_jpeg{}, thumbnail_jpeg{};  // stored when not empty
};

// A CRW file whose sensor holds CrwSensorValue at each pixel (10-bit samples).
std::vector<uint8_t> MakeCrw(const CrwPicture& picture);

// The sensor's value at (x, y): a ramp across blocks of 64 pixels, the even and the odd
// columns (the two colours of a row of the filter) ramping apart, and down the rows.
int CrwSensorValue(int x, int y);

}  // namespace bwtest
