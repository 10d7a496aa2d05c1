/*
 * Blends one row of front pixels into a row of back pixels in place, sample by sample, in the
 * format both rows share. PxBlendRow picks a loop by sample type: bytes, 16-bit words or floats.
 * Each loop turns the front's alpha and the global factor into a weight k from 0 to 65536,
 * computes the operation's full-strength result from the tables or the per-pixel function of
 * render_operation, then moves the back towards it by k. PxBlendAlphaRow uses the same weight to
 * update a separate alpha row, so colour and alpha agree on how much was drawn.
 */
#include "platform/pximage/render_blend.h"

#include <cstring>

namespace {

// Coverage of one pixel, 0 to 65536.
inline uint32_t Weight(const Byte* alpha, int x, uint32_t global) {
  // 255 * 65536 fits in 32 bits, and full alpha gives back global exactly; alpha 128 with global
  // 65536 gives 32897.
  return alpha ? (alpha[x] * global + 127) / 255 : global;
}

inline int Mix(int back, int result, uint32_t k) {
  // The product is 64-bit because a 16-bit difference times 65536 exceeds an int. Adding 32768
  // rounds to nearest, and k = 65536 lands exactly on result: back 100, result 200, k 32768 gives
  // 150.
  return back + int((int64_t(result - back) * k + 32768) >> 16);
}

void Blend8(int channels, TPxRenderOperation op, const Byte* front, const Byte* alpha, Byte* back,
            int count, uint32_t global, int row, bool rgb) {
  const bool separable = PxIsSeparableOperation(op);
  // For a non-separable operation on non-RGB data PxBlendTable hands out the normal table, so such
  // formats need no case of their own.
  const Byte* table = PxBlendTable(separable || !rgb ? op : roNormal);
  const int colour = channels == 4 && rgb ? 3 : channels;  // px32RGB's fourth byte is unused
  for (int x = 0; x < count; ++x, front += channels, back += channels) {
    const uint32_t k = Weight(alpha, x, global);
    if (k == 0) continue;
    Byte result[4];
    if (!separable && rgb) {
      // TRGB is ordered blue, green, red, like the bytes of the row, so sample 0 is blue on the
      // way in and out.
      const TRGB r = PxBlendPixel(op, TRGB{back[0], back[1], back[2]}, TRGB{front[0], front[1], front[2]}, row);
      result[0] = r.b;
      result[1] = r.g;
      result[2] = r.r;
    } else {
      for (int c = 0; c < colour; ++c) result[c] = table[back[c] * 256 + front[c]];
    }
    // px32RGB's fourth byte in the back is left untouched, as colour is 3 there; the pointers
    // still advance by 4.
    for (int c = 0; c < colour; ++c) back[c] = Byte(Mix(back[c], result[c], k));
  }
}

// 16-bit samples: normal mixes at full precision; other operations work on the top eight
// bits of each sample.
void Blend16(int channels, TPxRenderOperation op, const Byte* front_bytes, const Byte* alpha,
             Byte* back_bytes, int count, uint32_t global, int row) {
  const bool rgb = channels == 3;
  const bool separable = PxIsSeparableOperation(op);
  const Byte* table = PxBlendTable(separable || !rgb ? op : roNormal);
  for (int x = 0; x < count; ++x) {
    const uint32_t k = Weight(alpha, x, global);
    if (k == 0) continue;
    uint16_t f[3], b[3];
    // The rows arrive as byte pointers, so samples are copied to locals instead of being read
    // through a cast that would assume alignment.
    std::memcpy(f, front_bytes + size_t(x) * channels * 2, size_t(channels) * 2);
    std::memcpy(b, back_bytes + size_t(x) * channels * 2, size_t(channels) * 2);
    int result[3];
    if (op == roNormal) {
      for (int c = 0; c < channels; ++c) result[c] = f[c];
    } else if (!separable && rgb) {  // px48RGB is red, green, blue
      // The sample order is the reverse of TRGB's, hence index 2 for blue here and r.r going to
      // result[0] below.
      const TRGB r = PxBlendPixel(op, TRGB{Byte(b[2] >> 8), Byte(b[1] >> 8), Byte(b[0] >> 8)},
                                  TRGB{Byte(f[2] >> 8), Byte(f[1] >> 8), Byte(f[0] >> 8)}, row);
      // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes
      // 32896; a shift by 8 would never reach full white.
      result[0] = r.r * 257;
      result[1] = r.g * 257;
      result[2] = r.b * 257;
    } else {
      for (int c = 0; c < channels; ++c) result[c] = table[(b[c] >> 8) * 256 + (f[c] >> 8)] * 257;
    }
    for (int c = 0; c < channels; ++c) b[c] = uint16_t(Mix(b[c], result[c], k));
    std::memcpy(back_bytes + size_t(x) * channels * 2, b, size_t(channels) * 2);
  }
}

// Float gray: normal mixes directly; other operations on the level quantised to 8 bits.
void BlendFloat(TPxRenderOperation op, const Byte* front_bytes, const Byte* alpha, Byte* back_bytes,
                int count, uint32_t global) {
  const Byte* table = PxBlendTable(op);
  for (int x = 0; x < count; ++x) {
    const uint32_t k = Weight(alpha, x, global);
    if (k == 0) continue;
    float f, b;
    std::memcpy(&f, front_bytes + size_t(x) * 4, 4);
    std::memcpy(&b, back_bytes + size_t(x) * 4, 4);
    float result = f;
    if (op != roNormal) {
      // Levels outside 0..1 are clamped to the table's range first, since the index must stay
      // within 256 * 256 entries.
      auto q = [](float v) { return v <= 0.0f ? 0 : v >= 1.0f ? 255 : int(v * 255.0f + 0.5f); };
      result = table[q(b) * 256 + q(f)] / 255.0f;
    }
    // There is no clamp here, so with roNormal levels above 1 or below 0 pass through.
    b += (result - b) * float(k) / 65536.0f;
    std::memcpy(back_bytes + size_t(x) * 4, &b, 4);
  }
}

}  // namespace

void PxBlendRow(TPxPixelFormat pf, TPxRenderOperation op, const Byte* front, const Byte* alpha,
                Byte* back, int count, uint32_t global, int row) {
  switch (pf) {
    case px8g: Blend8(1, op, front, alpha, back, count, global, row, false); break;
    case px24RGB: Blend8(3, op, front, alpha, back, count, global, row, true); break;
    case px32RGB: Blend8(4, op, front, alpha, back, count, global, row, true); break;
    case pxCMYK: Blend8(4, op, front, alpha, back, count, global, row, false); break;
    case px16g: Blend16(1, op, front, alpha, back, count, global, row); break;
    case px48RGB: Blend16(3, op, front, alpha, back, count, global, row); break;
    case px32f: BlendFloat(op, front, alpha, back, count, global); break;
    default: break;
  }
}

void PxBlendAlphaRow(const Byte* alpha, Byte* back_alpha, int count, uint32_t global) {
  for (int x = 0; x < count; ++x) {
    // Turns the 0..65536 weight back into a 0..255 alpha, rounded; 65536 gives 255.
    const uint32_t a = (Weight(alpha, x, global) * 255 + 32768) >> 16;
    // What was there shows through the uncovered rest: a = 128 over 100 gives 128 + 50 = 178. The
    // sum cannot pass 255, and a = 0 leaves the old value unchanged.
    back_alpha[x] = Byte(a + (back_alpha[x] * (255 - a) + 127) / 255);
  }
}
