// The run-length coding of PCX lines: a byte of 192 or more holds a count in its low six
// bits and the next byte is repeated that many times; any other byte stands for itself.
#pragma once

#include <cstddef>

#include "platform/core/types.h"

// Decodes the lines of an image one after another from its data in memory. A run may go on
// past the end of a line into the next one, so what is left of it is kept between calls.
// Reads never go past the data: when it runs out the rest of the line is zero and Short()
// turns true.
class TPcxLineDecoder {
 public:
  TPcxLineDecoder(const Byte* data, size_t size, bool run_length)
      : data_(data), size_(size), rle_(run_length) {}

  // Fills n bytes of one line of one plane.
  void Next(Byte* line, size_t n);
  bool Short() const { return short_; }

 private:
  const Byte* data_;
  size_t size_;
  size_t pos_ = 0;
  bool rle_;
  Byte run_value_ = 0;
  size_t run_left_ = 0;
  bool short_ = false;
};

// Encodes n bytes taken stride bytes apart from src into dst, which must hold 2 x n + 1
// bytes; an odd n gets a 0 byte appended so that the line is the even length the header
// gives. Answers the number of bytes written.
size_t PackPcxLine(Byte* dst, const Byte* src, size_t n, size_t stride);
