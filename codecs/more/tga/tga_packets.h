// Pixel values of a Targa image as they are stored: raw, or in run-length packets whose
// header byte holds a run flag (bit 7) and the count minus 1 (bits 0 to 6).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/types.h"

// Bytes from a stream through a block of its own, so that packets of a few bytes do not
// each cost a call into the stream. Never reads past the stream's end.
class TTgaByteSource {
 public:
  explicit TTgaByteSource(TStream& stream) : stream_(stream), block_(kBlock) {}
  // False, and dst zeroed, when the stream ends first.
  bool Take(Byte* dst, size_t n);

 private:
  static constexpr size_t kBlock = 65536;
  bool Refill();
  TStream& stream_;
  std::vector<Byte> block_;
  size_t pos_ = 0, end_ = 0;
  bool ended_ = false;
};

// Fills rows of stored values (units of unit bytes: one pixel, or one byte of 1-bit rows).
// A packet that runs past the end of a row goes on at the start of the next.
class TTgaRowReader {
 public:
  TTgaRowReader(TTgaByteSource& source, size_t unit, bool run_length)
      : source_(source), unit_(unit), rle_(run_length) {}
  // False when the data ran out; the rest of the row is then zero.
  bool Row(Byte* dst, size_t units);

 private:
  TTgaByteSource& source_;
  size_t unit_;
  bool rle_;
  size_t left_ = 0;  // values still owed by the current packet
  bool run_ = false;
  Byte value_[4] = {};
};

// Run-length codes one row of n values of unit bytes (1 or 3) into dst, which must hold
// n x (unit + 1) bytes; packets never cross rows. Answers the bytes written.
size_t PackTgaRow(Byte* dst, const Byte* src, size_t n, size_t unit);
