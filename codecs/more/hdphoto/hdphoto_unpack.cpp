/*
 * Converts pixels one row at a time between the library's layouts and the container's, whose alpha
 * lives in a separate 8-bit row. The reader unpacks decoded rows here and the writer packs rows
 * into its band before coding. No state survives a call, and buffer sizes are the caller's duty.
 */
#include "codecs/more/hdphoto/hdphoto_unpack.h"

#include <cstring>
#include <utility>

namespace {

// A colour multiplied by alpha, back to the colour itself.
Byte Unpremultiply(Byte c, Byte a) {
  if (a == 0) return 0;
  // Adding a / 2 rounds to nearest: c = 64, a = 128 gives 16384 / 128 = 128. A colour above its
  // alpha overshoots 255, hence the clamp.
  const int v = (int(c) * 255 + a / 2) / a;
  return Byte(v > 255 ? 255 : v);
}

Word Get16(const Byte* p) {
  Word v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

void UnpackHdpRow(THdpUnpack unpack, const Byte* src, Byte* dest, Byte* alpha, int width) {
  switch (unpack) {
    case THdpUnpack::kDirect: return;
    case THdpUnpack::kInvertCmyk:
      for (int i = 0; i < width * 4; ++i) dest[i] = Byte(255 - src[i]);
      return;
    case THdpUnpack::kRgbSwap:
      for (int x = 0; x < width; ++x) {
        // All three bytes are read before any is written, since src and dest may be one row.
        const Byte r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
        dest[3 * x] = b, dest[3 * x + 1] = g, dest[3 * x + 2] = r;
      }
      return;
    case THdpUnpack::kBgrx:
    case THdpUnpack::kBgra:
    case THdpUnpack::kPbgra:
    case THdpUnpack::kRgba:
    case THdpUnpack::kPrgba: {
      const bool rgb = unpack == THdpUnpack::kRgba || unpack == THdpUnpack::kPrgba;
      const bool pre = unpack == THdpUnpack::kPbgra || unpack == THdpUnpack::kPrgba;
      for (int x = 0; x < width; ++x) {
        const Byte* p = src + 4 * x;
        Byte b = rgb ? p[2] : p[0], g = p[1], r = rgb ? p[0] : p[2];
        const Byte a = p[3];
        if (pre) b = Unpremultiply(b, a), g = Unpremultiply(g, a), r = Unpremultiply(r, a);
        dest[3 * x] = b, dest[3 * x + 1] = g, dest[3 * x + 2] = r;
        if (alpha) alpha[x] = a;
      }
      return;
    }
    case THdpUnpack::kRgba64:
      for (int x = 0; x < width; ++x) {
        std::memmove(dest + 6 * x, src + 8 * x, 6);
        // Alpha keeps only its high byte, as the alpha row is 8-bit.
        if (alpha) alpha[x] = Byte(Get16(src + 8 * x + 6) >> 8);
      }
      return;
    case THdpUnpack::kCmyk64:
      for (int i = 0; i < width * 4; ++i) dest[i] = Byte(255 - (Get16(src + 2 * i) >> 8));
      return;
    case THdpUnpack::kCmyka:
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) dest[4 * x + c] = Byte(255 - src[5 * x + c]);
        if (alpha) alpha[x] = src[5 * x + 4];
      }
      return;
  }
}

// A px48RGB row needs a non-null alpha; CMYK ignores it.
void PackHdpRow(TPxPixelFormat pf, const Byte* src, const Byte* alpha, Byte* dest, int width) {
  if (pf == pxCMYK) {
    for (int i = 0; i < width * 4; ++i) dest[i] = Byte(255 - src[i]);
  } else if (pf == px48RGB) {
    for (int x = 0; x < width; ++x) {
      std::memcpy(dest + 8 * x, src + 6 * x, 6);
      // Multiplying by 257 repeats the byte in both halves: 255 becomes 65535, and 128 becomes
      // 32896, whose high byte unpacks to 128 again.
      const Word a = Word(alpha[x] * 257);
      std::memcpy(dest + 8 * x + 6, &a, 2);
    }
  } else if (alpha) {
    for (int x = 0; x < width; ++x) {
      std::memcpy(dest + 4 * x, src + 3 * x, 3);
      dest[4 * x + 3] = alpha[x];
    }
  } else {
    std::memcpy(dest, src, size_t(width) * 3);
  }
}
