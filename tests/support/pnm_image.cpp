/*
 * Converts between binary PGM/PPM bytes and 16-bit samples in memory. Reading moves one shared
 * position through the header, number by number, and takes the samples from where it stops;
 * writing gathers header and samples in one buffer. Samples of two bytes are big-endian in the
 * file, in both directions.
 */
#include "tests/support/pnm_image.h"

#include <cctype>

#include "tests/support/test_support.h"

namespace bwtest {

namespace {

// Reads the next header number, skipping white space and comments.
bool HeaderNumber(const std::vector<uint8_t>& bytes, size_t& pos, int& value) {
  // White space and comments may alternate before a number, so the loop goes on until it meets
  // neither.
  while (pos < bytes.size()) {
    if (bytes[pos] == '#') {
      while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
    } else if (std::isspace(bytes[pos])) {
      ++pos;
    } else {
      break;
    }
  }
  if (pos >= bytes.size() || !std::isdigit(bytes[pos])) return false;
  value = 0;
  while (pos < bytes.size() && std::isdigit(bytes[pos]) && value < 1000000) value = value * 10 + (bytes[pos++] - '0');
  return true;
}

}  // namespace

bool ReadPnm(const std::string& path, PnmImage& image) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return false;
  image.channels = bytes[1] == '5' ? 1 : 3;
  size_t pos = 2;
  if (!HeaderNumber(bytes, pos, image.width) || !HeaderNumber(bytes, pos, image.height) ||
      !HeaderNumber(bytes, pos, image.maxval))
    return false;
  ++pos;  // the single white-space byte before the samples
  const size_t count = size_t(image.width) * image.height * image.channels;
  // A maxval of 255 still fits one byte; 256 already takes two.
  const size_t bytes_per_sample = image.maxval > 255 ? 2 : 1;
  // Checked before the resize, so a header that promises more than the file holds is refused
  // without allocating: 4 x 2 RGB at 65535 needs 24 samples, 48 bytes.
  if (image.maxval <= 0 || pos + count * bytes_per_sample > bytes.size()) return false;
  image.samples.resize(count);
  for (size_t i = 0; i < count; ++i)
    image.samples[i] = bytes_per_sample == 2 ? uint16_t(bytes[pos + 2 * i] << 8 | bytes[pos + 2 * i + 1])
                                             : bytes[pos + i];
  return true;
}

void WritePnm(const std::string& path, const PnmImage& image) {
  const std::string header = (image.channels == 1 ? "P5\n" : "P6\n") + std::to_string(image.width) + " " +
                             std::to_string(image.height) + "\n" + std::to_string(image.maxval) + "\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (uint16_t s : image.samples) {
    if (image.maxval > 255) bytes.push_back(uint8_t(s >> 8));
    bytes.push_back(uint8_t(s));
  }
  WriteFileBytes(path, bytes);
}

}  // namespace bwtest
