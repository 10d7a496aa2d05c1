/*
 * Decodes and packs the lines of a PCX image. The decoder walks one buffer through successive
 * calls to Next, carrying its position and an unfinished run from line to line, so lines must be
 * asked for in file order.
 */
#include "codecs/more/pcx/pcx_rle.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr Byte kCountFlag = 0xC0;
constexpr size_t kMaxRun = 63;

}  // namespace

void TPcxLineDecoder::Next(Byte* line, size_t n) {
  size_t x = 0;
  if (!rle_) {
    x = std::min(n, size_ - pos_);
    if (x > 0) std::memcpy(line, data_ + pos_, x);
    pos_ += x;
  } else {
    while (x < n) {
      if (run_left_ > 0) {
        const size_t take = std::min(run_left_, n - x);
        std::memset(line + x, run_value_, take);
        x += take;
        run_left_ -= take;
        continue;
      }
      if (pos_ >= size_) break;
      const Byte code = data_[pos_++];
      if (code < kCountFlag) {
        line[x++] = code;
        continue;
      }
      if (pos_ >= size_) break;
      run_value_ = data_[pos_++];
      // A code of 0xC0 gives a run of zero, which the loop passes over without output.
      run_left_ = code & 0x3F;
    }
  }
  if (x < n) {
    std::memset(line + x, 0, n - x);
    short_ = true;
  }
}

size_t PackPcxLine(Byte* dst, const Byte* src, size_t n, size_t stride) {
  Byte* out = dst;
  size_t i = 0;
  while (i < n) {
    const Byte value = src[i * stride];
    size_t run = 1;
    while (run < kMaxRun && i + run < n && src[(i + run) * stride] == value) ++run;
    // A lone value of 192 or more would be read as a count, so 0xC5 goes out as 0xC1 0xC5.
    if (run > 1 || value >= kCountFlag) {
      *out++ = Byte(kCountFlag | run);
      *out++ = value;
    } else {
      *out++ = value;
    }
    i += run;
  }
  if (n & 1) *out++ = 0;
  return size_t(out - dst);
}
