// Dropping the alpha channel (optionally blending over a background) and taking one from
// a reader's mask.
#include <algorithm>
#include <cstring>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"
#include "platform/pximage/pixel_convert.h"

namespace {

// Adding 127 rounds the division to the nearest value: v = 200 over bg = 100 with a = 128 gives
// (25600 + 12700 + 127) / 255 = 150. With a = 0 the result is exactly bg.
inline Byte Blend8(unsigned v, unsigned bg, unsigned a) {
  return Byte((v * a + bg * (255u - a) + 127u) / 255u);
}

// Here n is both the samples and the bytes of a pixel, and bg holds a single pixel that serves the
// whole row.
void BlendBytes(Byte* row, const Byte* alpha, int width, const Byte* bg, int n) {
  for (int x = 0; x < width; ++x, row += n) {
    const unsigned a = alpha[x];
    if (a == 255) continue;
    for (int c = 0; c < n; ++c) row[c] = Blend8(row[c], bg[c], a);
  }
}

void BlendWords(Byte* row, const Byte* alpha, int width, const Byte* bg, int n) {
  for (int x = 0; x < width; ++x, row += 2 * n) {
    const uint64_t a = alpha[x];
    if (a == 255) continue;
    for (int c = 0; c < n; ++c) {
      Word v, b;
      // Going through memcpy reads a 16-bit sample from a byte buffer without asking for
      // alignment.
      std::memcpy(&v, row + 2 * c, 2);
      std::memcpy(&b, bg + 2 * c, 2);
      v = Word((v * a + b * (255u - a) + 127u) / 255u);
      std::memcpy(row + 2 * c, &v, 2);
    }
  }
}

// Samples are neither rounded nor clamped, so values outside the usual range stay possible.
void BlendFloats(Byte* row, const Byte* alpha, int width, const Byte* bg) {
  float b;
  std::memcpy(&b, bg, 4);
  for (int x = 0; x < width; ++x, row += 4) {
    if (alpha[x] == 255) continue;
    const float a = float(alpha[x]) / 255.0f;
    float v;
    std::memcpy(&v, row, 4);
    v = v * a + b * (1.0f - a);
    std::memcpy(row, &v, 4);
  }
}

// L is unsigned, a and b are signed bytes.
void BlendLab(Byte* row, const Byte* alpha, int width, const Byte* bg) {
  for (int x = 0; x < width; ++x, row += 3) {
    const int a = alpha[x];
    if (a == 255) continue;
    row[0] = Blend8(row[0], bg[0], unsigned(a));
    for (int c = 1; c < 3; ++c) {
      // Integer division cuts towards zero, so the rounding term takes the sign of v. For a sample
      // of -20 over 0 with alpha 128, (-2560 - 127) / 255 gives -10; adding 127 instead would give
      // -9.
      const int v = ShortInt(row[c]) * a + ShortInt(bg[c]) * (255 - a);
      row[c] = Byte(ShortInt((v + (v >= 0 ? 127 : -127)) / 255));
    }
  }
}

// Formats without blendable samples take the background where the pixel is mostly clear.
void BlendThreshold(Byte* row, const Byte* alpha, int width, const Byte* bg, int bits) {
  // Such pixels are palette indexes or single bits, and a mix of two indexes would be an unrelated
  // colour. An alpha of 128 or more therefore keeps the pixel whole.
  for (int x = 0; x < width; ++x) {
    if (alpha[x] >= 128) continue;
    if (bits == 1) {
      const Byte bit = Byte(0x80 >> (x & 7));
      row[x >> 3] = bg[0] ? (row[x >> 3] | bit) : (row[x >> 3] & Byte(~bit));
    } else {
      row[x] = bg[0];
    }
  }
}

}  // namespace

// Without merge the colours stay exactly as stored, even under transparent pixels. The blend must
// come before the reset at the end, which destroys the alpha values it reads.
void TPxBitmap::RemoveAlphaChannel(bool merge, TColor background) {
  if (!alpha_) return;
  if (merge && !IsEmpty() && !alpha_->IsEmpty()) {
    Byte bg[8] = {};
    // The background is turned once into a pixel of the image's own format, so the loops can mix
    // like samples. The 8 bytes of bg are enough for px48RGB, the widest format blended here, with
    // 6.
    PxPixelOfColor(background, format_, palette_.data(), palette_used_, bg);
    for (int y = 0; y < height_; ++y) {
      Byte* row = GetScanLine(y);
      const Byte* a = alpha_->GetScanLine(y);
      switch (format_) {
        case px8g: BlendBytes(row, a, width_, bg, 1); break;
        case px24RGB: BlendBytes(row, a, width_, bg, 3); break;
        // All four bytes are blended alike, the fourth one of px32RGB included.
        case px32RGB:
        case pxCMYK: BlendBytes(row, a, width_, bg, 4); break;
        case px16g: BlendWords(row, a, width_, bg, 1); break;
        case px48RGB: BlendWords(row, a, width_, bg, 3); break;
        case px32f: BlendFloats(row, a, width_, bg); break;
        case pxCIELab: BlendLab(row, a, width_, bg); break;
        case px1g:
        case px8p: BlendThreshold(row, a, width_, bg, BitCount()); break;
        case pxnull: break;
      }
    }
  }
  alpha_.reset();
}

void TPxBitmap::CopyFromTPxMask(const TPxMask& mask) {
  if (IsEmpty()) return;
  TPxBitmap& alpha = AlphaChannel();
  if (alpha.IsEmpty()) return;
  // A mask of another size may not reach every pixel, and an alpha channel from before would show
  // through there; those pixels become opaque. With equal sizes the copy below overwrites
  // everything.
  if (mask.Width() != width_ || mask.Height() != height_)
    std::memset(alpha.Bits(), 255, alpha.BitsSize());
  const int w = std::min(mask.Width(), width_), h = std::min(mask.Height(), height_);
  for (int y = 0; y < h; ++y) std::memcpy(alpha.GetScanLine(y), mask.GetScanLine(y), size_t(w));
  // The copied values may contradict the flag that AlphaChannel or an earlier mask left.
  alpha.SyncFull();
}
