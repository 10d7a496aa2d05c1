/*
 * Converts single rows to and from PackBits, keeping no state between calls. The unpacker is
 * bounded by both lengths it is given; the packer relies on out holding PackBitsBound(len) bytes
 * and finds its runs with RunAt.
 */
#include "codecs/photo/psd/psd_packbits.h"

#include <algorithm>
#include <cstring>

size_t UnpackBitsRow(const Byte* src, size_t src_len, Byte* dest, size_t dest_len) {
  size_t in = 0, out = 0;
  while (in < src_len && out < dest_len) {
    const int n = int(static_cast<signed char>(src[in++]));
    if (n >= 0) {
      // A count too large for either buffer is cut to what fits; in still moves by the full n + 1,
      // which may pass src_len and so ends the loop.
      const size_t count = std::min({size_t(n) + 1, src_len - in, dest_len - out});
      std::memcpy(dest + out, src + in, count);
      in += size_t(n) + 1;
      out += count;
    } else if (n != -128) {
      if (in >= src_len) break;
      const size_t count = std::min(size_t(1 - n), dest_len - out);
      std::memset(dest + out, src[in++], count);
      out += count;
    }
  }
  return out;
}

namespace {

size_t RunAt(const Byte* src, size_t at, size_t len) {
  size_t run = 1;
  while (at + run < len && run < 128 && src[at + run] == src[at]) ++run;
  return run;
}

}  // namespace

size_t PackBitsRow(const Byte* src, size_t len, Byte* out) {
  size_t o = 0, literal_start = 0, literal = 0;
  auto flush = [&] {
    if (literal == 0) return;
    out[o++] = Byte(literal - 1);
    std::memcpy(out + o, src + literal_start, literal);
    o += literal;
    literal = 0;
  };
  for (size_t i = 0; i < len;) {
    const size_t run = RunAt(src, i, len);
    // Runs of 2 or 3 stay literal, as ending a block for them could cost a further header byte.
    if (run >= 4) {
      flush();
      // Five equal bytes give 1 - 5 = -4, stored as 252, then the byte itself.
      out[o++] = Byte(1 - int(run));
      out[o++] = src[i];
      i += run;
      continue;
    }
    if (literal == 0) literal_start = i;
    // Short runs join the literal block; it never grows past 128 bytes.
    for (size_t k = 0; k < run; ++k) {
      ++literal;
      if (literal == 128) {
        flush();
        literal_start = i + k + 1;
      }
    }
    i += run;
  }
  flush();
  return o;
}
