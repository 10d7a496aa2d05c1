/*
 * Works on runs of pixels in one row, addressing whole bytes for the deeper formats and single
 * bits for 1-bit rows, where the leftmost pixel is the highest bit of its byte. Neighbouring bits
 * that share a byte with the run keep their values.
 */
#include "platform/pximage/row_span.h"

#include <cstring>

namespace {

// For x 5 and count 14, bits 5 to 7 are set singly, byte 1 is filled whole, and bits 16 to 18
// follow singly.
void FillBits(Byte* row, int x, int count, bool set) {
  int end = x + count;
  // Whole bytes in the middle are filled at once.
  while (x < end && (x & 7)) {
    const Byte bit = Byte(0x80 >> (x & 7));
    row[x >> 3] = set ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
    ++x;
  }
  const int whole = (end - x) >> 3;
  if (whole > 0) {
    std::memset(row + (x >> 3), set ? 0xFF : 0x00, size_t(whole));
    x += whole * 8;
  }
  for (; x < end; ++x) {
    const Byte bit = Byte(0x80 >> (x & 7));
    row[x >> 3] = set ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
  }
}

}  // namespace

void PxFillSpan(Byte* row, int x, int count, const Byte* pixel, int bits) {
  if (count <= 0) return;
  if (bits == 1) {
    FillBits(row, x, count, pixel[0] != 0);
    return;
  }
  const size_t n = size_t(bits / 8);
  Byte* p = row + size_t(x) * n;
  if (n == 1) {
    std::memset(p, pixel[0], size_t(count));
    return;
  }
  std::memcpy(p, pixel, n);
  // Doubling copies: each pass copies what is already written.
  size_t done = n, total = size_t(count) * n;
  while (done < total) {
    // The chunk never exceeds what is written, so memcpy's source and target stay apart. Five
    // 3-byte pixels grow as 3, 6, 12, 15 bytes.
    const size_t chunk = done < total - done ? done : total - done;
    std::memcpy(p + done, p, chunk);
    done += chunk;
  }
}

void PxCopySpan(const Byte* src, int sx, Byte* dst, int dx, int count, int bits) {
  if (count <= 0) return;
  if (bits != 1) {
    const size_t n = size_t(bits / 8);
    std::memcpy(dst + size_t(dx) * n, src + size_t(sx) * n, size_t(count) * n);
    return;
  }
  // Bytes can be copied whole only when both positions start one; otherwise every bit goes through
  // the loop below.
  if ((sx & 7) == 0 && (dx & 7) == 0) {
    const int whole = count >> 3;
    std::memcpy(dst + (dx >> 3), src + (sx >> 3), size_t(whole));
    sx += whole * 8;
    dx += whole * 8;
    count -= whole * 8;
  }
  for (int i = 0; i < count; ++i, ++sx, ++dx) {
    const Byte dbit = Byte(0x80 >> (dx & 7));
    if (src[sx >> 3] & (0x80 >> (sx & 7)))
      dst[dx >> 3] |= dbit;
    else
      dst[dx >> 3] &= Byte(~dbit);
  }
}
