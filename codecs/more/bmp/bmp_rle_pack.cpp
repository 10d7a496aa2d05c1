/*
 * Turns one row of palette indices into run-length code. Pack walks the row once, writing repeats
 * as runs and handing the stretches between them to FlushLiteral, which splits them into codes
 * that the Coding struct writes for 8 or 4 bits. The pixels from literal up to p are those not yet
 * written, so they must be flushed before a run goes out, to keep the order.
 */
#include <algorithm>

#include "codecs/more/bmp/bmp_rle.h"

namespace {

constexpr size_t kMaxCount = 255;

// The two codings differ only in how pixels are put into the output.
struct TRle8 {
  static Byte RunValue(Byte index) { return index; }
  static Byte* Literal(const Byte* px, size_t k, Byte* out) {
    *out++ = 0;
    *out++ = Byte(k);
    out = std::copy_n(px, k, out);
    if (k & 1) *out++ = 0;
    return out;
  }
  static Byte* Short(const Byte* px, size_t k, Byte* out) {
    for (size_t i = 0; i < k; ++i) {
      *out++ = 1;
      *out++ = px[i];
    }
    return out;
  }
};

struct TRle4 {
  static Byte RunValue(Byte index) { return Byte((index << 4) | (index & 15)); }
  static Byte* Literal(const Byte* px, size_t k, Byte* out) {
    *out++ = 0;
    *out++ = Byte(k);
    // Five pixels take three bytes, the last low nibble 0, and then one more 0 to fill the word.
    const size_t bytes = (k + 1) / 2;
    for (size_t i = 0; i < bytes; ++i) {
      const Byte hi = Byte(px[2 * i] << 4);
      *out++ = 2 * i + 1 < k ? Byte(hi | (px[2 * i + 1] & 15)) : hi;
    }
    if (bytes & 1) *out++ = 0;
    return out;
  }
  static Byte* Short(const Byte* px, size_t k, Byte* out) {
    *out++ = Byte(k);
    *out++ = k == 1 ? Byte(px[0] << 4) : Byte((px[0] << 4) | (px[1] & 15));
    return out;
  }
};

template <class Coding>
Byte* FlushLiteral(const Byte* px, size_t k, Byte* out) {
  while (k > 0) {
    const size_t part = std::min(k, kMaxCount);
    // A literal count of 1 or 2 would be read as end of bitmap or delta, so such short pieces go
    // out as runs.
    out = part < 3 ? Coding::Short(px, part, out) : Coding::Literal(px, part, out);
    px += part;
    k -= part;
  }
  return out;
}

template <class Coding>
size_t Pack(const Byte* idx, size_t n, Byte* const out_start) {
  Byte* out = out_start;
  size_t literal = 0;
  size_t p = 0;
  while (p < n) {
    if (p - literal > kMaxCount) {
      out = FlushLiteral<Coding>(idx + literal, p - literal, out);
      literal = p;
    }
    // In 8-bit coding the row 7 7 7 3 gives 3 7, then 1 3, then 0 0.
    if (p + 1 < n && idx[p] == idx[p + 1]) {
      out = FlushLiteral<Coding>(idx + literal, p - literal, out);
      size_t end = p + 2;
      while (end < n && idx[end] == idx[p] && end - p < kMaxCount) ++end;
      *out++ = Byte(end - p);
      *out++ = Coding::RunValue(idx[p]);
      literal = p = end;
    } else {
      ++p;
    }
  }
  out = FlushLiteral<Coding>(idx + literal, n - literal, out);
  *out++ = 0;
  *out++ = 0;
  return size_t(out - out_start);
}

}  // namespace

size_t PackBmpRle8(const Byte* Indices, size_t n, Byte* Out) { return Pack<TRle8>(Indices, n, Out); }
size_t PackBmpRle4(const Byte* Indices, size_t n, Byte* Out) { return Pack<TRle4>(Indices, n, Out); }
