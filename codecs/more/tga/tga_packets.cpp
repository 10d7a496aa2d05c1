/*
 * Moves rows of pixel values between their stored form and plain bytes. TTgaRowReader takes its
 * bytes from TTgaByteSource, which refills its block from the stream when it runs dry. A packet
 * unfinished at a row's end stays in left_, run_ and value_, so one reader must be asked for the
 * rows in file order. PackTgaRow goes the other way and keeps no state.
 */
#include "codecs/more/tga/tga_packets.h"

#include <algorithm>
#include <cstring>

bool TTgaByteSource::Refill() {
  if (ended_) return false;
  const Int64 got = stream_.Read(block_.data(), Int64(block_.size()));
  pos_ = 0;
  end_ = got > 0 ? size_t(got) : 0;
  // An empty read is remembered, so later calls do not ask the stream again.
  if (end_ == 0) ended_ = true;
  return end_ > 0;
}

bool TTgaByteSource::Take(Byte* dst, size_t n) {
  while (n > 0) {
    if (pos_ == end_ && !Refill()) {
      std::memset(dst, 0, n);
      return false;
    }
    const size_t take = std::min(n, end_ - pos_);
    std::memcpy(dst, block_.data() + pos_, take);
    pos_ += take;
    dst += take;
    n -= take;
  }
  return true;
}

bool TTgaRowReader::Row(Byte* dst, size_t units) {
  if (!rle_) return source_.Take(dst, units * unit_);
  size_t x = 0;
  while (x < units) {
    if (left_ == 0) {
      Byte head = 0;
      if (!source_.Take(&head, 1)) break;
      // 0x83 starts a run of 4 equal values, 0x03 a packet of 4 separate ones.
      left_ = size_t(head & 0x7F) + 1;
      run_ = head & 0x80;
      if (run_ && !source_.Take(value_, unit_)) break;
    }
    const size_t take = std::min(left_, units - x);
    Byte* out = dst + x * unit_;
    if (run_) {
      if (unit_ == 1) {
        std::memset(out, value_[0], take);
      } else {
        for (size_t i = 0; i < take; ++i) std::memcpy(out + i * unit_, value_, unit_);
      }
    } else if (!source_.Take(out, take * unit_)) {
      left_ = 0;
      return false;
    }
    x += take;
    left_ -= take;
  }
  if (x == units) return true;
  std::memset(dst + x * unit_, 0, (units - x) * unit_);
  // A run whose value never arrived has already set left_; clearing it keeps the next call from
  // repeating a stale value.
  left_ = 0;
  return false;
}

size_t PackTgaRow(Byte* dst, const Byte* src, size_t n, size_t unit) {
  auto same = [&](size_t a, size_t b) { return std::memcmp(src + a * unit, src + b * unit, unit) == 0; };
  Byte* out = dst;
  size_t i = 0;
  while (i < n) {
    // Two equal neighbours already make a run: A A A B C becomes 0x82 A, 0x01 B C.
    if (i + 1 < n && same(i, i + 1)) {
      size_t run = 2;
      while (run < 128 && i + run < n && same(i, i + run)) ++run;
      *out++ = Byte(0x80 | (run - 1));
      std::memcpy(out, src + i * unit, unit);
      out += unit;
      i += run;
      continue;
    }
    // A raw packet ends before the first value that equals its successor.
    size_t count = 1;
    while (i + count < n && count < 128 && !(i + count + 1 < n && same(i + count, i + count + 1))) ++count;
    // Short of the row's end a raw packet holds at most 127 values: 130 values without equal
    // neighbours go out as 127 and 3.
    if (count == 128 && i + count < n) count = 127;
    *out++ = Byte(count - 1);
    std::memcpy(out, src + i * unit, count * unit);
    out += count * unit;
    i += count;
  }
  return size_t(out - dst);
}
