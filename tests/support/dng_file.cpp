/*
 * Builds a little-endian DNG file in memory from the settings of a picture. The sensor samples and
 * the thumbnail are generated from formulas and handed to the builder as data first, because the
 * directories need the offsets that this yields. The sensor's directory is filled before the
 * page's, which points back at it by index. Only after the bytes are built can one entry be
 * patched to lead past their end, since the file's size is not known earlier.
 */
#include "tests/support/dng_file.h"

#include <algorithm>
#include <cmath>

#include "tests/support/tiff_builder.h"

namespace bwtest {

// Each channel must stay within a byte or it wraps: red reaches 244 at x = 17 and would be 256,
// stored as 0, at x = 18. The default 16 x 12 thumbnail ends at red 220, green 195 and blue 125.
void DngThumbPixel(int x, int y, uint8_t rgb[3]) {
  rgb[0] = uint8_t(40 + x * 12);
  rgb[1] = uint8_t(30 + y * 15);
  rgb[2] = uint8_t(200 - x * 5);
}

namespace {

uint32_t Little(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}

// Sets the value offset of the first directory's entry of tag (the builder writes little-endian).
void PointPastTheEnd(std::vector<uint8_t>& file, uint16_t tag, uint32_t offset) {
  const size_t ifd = Little(file, 4, 4);
  const uint32_t entries = Little(file, ifd, 2);
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow the 2-byte count, and the last 4 bytes of an entry, from byte 8,
    // hold its value or offset. A tag that is not found leaves the file as it was.
    const size_t entry = ifd + 2 + 12 * i;
    if (Little(file, entry, 2) != tag) continue;
    for (int k = 0; k < 4; ++k) file[entry + 8 + size_t(k)] = uint8_t(offset >> (8 * k));
    return;
  }
}

}  // namespace

std::vector<uint8_t> MakeDng(const DngPicture& p) {
  TiffBuilder b;
  // Sensor values: smooth gradients, each filter colour its own, below the white level.
  std::vector<uint8_t> raw;
  raw.reserve(size_t(p.width) * p.height * 2);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // The sum gives the cell 0 1 over 1 2, the same four values that tag 33422 states below; the
      // two must agree.
      const int colour = (y & 1) + (x & 1);  // 0 red, 1 green, 2 blue
      const double fx = double(x) / p.width, fy = double(y) / p.height;
      // Red stays below 2800, green below 2400 and blue at most 2000, so no sample reaches the
      // 4095 stated as white.
      const double v = colour == 0 ? 300 + 2500 * fx : colour == 1 ? 400 + 2000 * fy : 500 + 1500 * (1 - fx) * fy;
      const uint16_t s = uint16_t(std::lround(v));
      raw.push_back(uint8_t(s));
      raw.push_back(uint8_t(s >> 8));
    }
  std::vector<uint8_t> thumb;
  for (int y = 0; y < p.thumb_height; ++y)
    for (int x = 0; x < p.thumb_width; ++x) {
      uint8_t rgb[3] = {};
      if (!p.black_thumb) DngThumbPixel(x, y, rgb);
      thumb.insert(thumb.end(), rgb, rgb + 3);
    }
  const uint32_t thumb_at = b.AddData(thumb);
  // Taken before the data are shortened, so that the directory still states the full length.
  const uint32_t raw_size = uint32_t(raw.size());
  // The cut is capped at the whole size, so asking for more missing bytes than there are leaves no
  // sensor data.
  raw.resize(raw.size() - size_t(std::min<int>(p.sensor_bytes_missing, int(raw.size()))));
  const uint32_t raw_at = b.AddData(raw);

  auto& sensor = b.Dir();
  // A stated size replaces only the width and height tags; the rows per strip and the byte count
  // keep the true picture's values.
  sensor.Long(254, 0)
      .Long(256, uint32_t(p.stated_width > 0 ? p.stated_width : p.width))
      .Long(257, uint32_t(p.stated_height > 0 ? p.stated_height : p.height))
      .Short(258, 16)
      .Short(259, 1)
      .Short(262, 32803)
      .Long(273, raw_at)
      .Short(277, 1)
      .Long(278, uint32_t(p.height))
      .Long(279, raw_size)
      .Short(284, 1)
      .Shorts(33421, {2, 2})
      .Bytes(33422, {0, 1, 1, 2});
  if (p.black > 0) sensor.Short(50714, uint16_t(p.black));
  sensor.Short(50717, 4095);

  auto& page = b.Page();
  page.Long(254, 1)
      .Long(256, uint32_t(p.thumb_width))
      .Long(257, uint32_t(p.thumb_height))
      .Shorts(258, {8, 8, 8})
      .Short(259, 1)
      .Short(262, 2)
      .Ascii(271, "Brackwater")
      .Ascii(272, "Test Sensor")
      .Long(273, thumb_at)
      .Short(274, 1)
      .Short(277, 3)
      .Long(278, uint32_t(p.thumb_height))
      .Long(279, uint32_t(thumb.size()))
      .Rational(282, 240, 1)
      .Rational(283, 240, 1)
      .Short(284, 1);
  // Nine shorts take 18 bytes, too many for the entry's 4, so the entry holds an offset that can
  // be redirected.
  if (p.curve_past_end > 0) page.Shorts(291, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  page.Short(296, 2)
      .Pointer(330, b.IndexOf(sensor))
      .Bytes(50706, {1, 4, 0, 0})
      .Ascii(50708, "Brackwater Test Sensor")
      .Rationals(50721, {{10000, 10000}, {0, 10000}, {0, 10000}, {0, 10000}, {10000, 10000}, {0, 10000},
                         {0, 10000}, {0, 10000}, {10000, 10000}}, 10)
      .Rationals(50728, {{1, 1}, {1, 1}, {1, 1}})
      .Short(50778, 21);
  std::vector<uint8_t> file = b.Build();
  if (p.curve_past_end > 0) PointPastTheEnd(file, 291, uint32_t(file.size()) + p.curve_past_end);
  return file;
}

}  // namespace bwtest
