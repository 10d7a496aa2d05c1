/*
 * Converts pixel rows, single colours and whole bitmaps between pixel formats. A TPxRowConverter
 * chooses its row functions once, when it is built: a direct function for pairs that have one,
 * otherwise a step to 24-bit blue, green, red and a step from there, with either step dropped when
 * that side is already 24-bit. The gray weights and CMYK hooks are taken from the global settings
 * at that moment and travel to the row functions in a context. PxConvertBitmap runs one converter
 * over all rows, and the single colour functions share the same pixel formulas. The lookup tables
 * are built on first use and then only read, so threads can share them.
 */
#include "platform/pximage/pixel_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/quantizer.h"

namespace {

// ---- single values ----

inline Byte GrayOf(const TPxRowContext& c, unsigned r, unsigned g, unsigned b) {
  // The division truncates. With weights 21, 71, 8 the pixel 200, 100, 50 gives (4200 + 7100 +
  // 400) / 100 = 117. The minimum below matters when the weights add up to more than 100.
  const unsigned v = (r * unsigned(c.red) + g * unsigned(c.green) + b * unsigned(c.blue)) / 100u;
  return Byte(std::min(v, 255u));
}

inline Word Gray16Of(const TPxRowContext& c, unsigned r, unsigned g, unsigned b) {
  // Summed in 64 bits so that 16-bit channels leave ample room for large weights.
  const uint64_t v = (uint64_t(r) * unsigned(c.red) + uint64_t(g) * unsigned(c.green) +
                      uint64_t(b) * unsigned(c.blue)) / 100u;
  return Word(std::min<uint64_t>(v, 65535u));
}

// x div 255 for x up to 255 * 255, without a division.
inline unsigned Div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

// NaN and values below 0 give 0, values above 1 the top.
inline Byte FloatTo8(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  // Adding a half makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5 = 128.
  return Byte(v * 255.0f + 0.5f);
}

inline Word FloatTo16(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 65535;
  return Word(v * 65535.0f + 0.5f);
}

inline Word Load16(const Byte* p) {
  // Copied bytewise because a row pointer need not be aligned for a Word; the value is in the
  // machine's byte order.
  Word v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(Byte* p, Word v) { std::memcpy(p, &v, 2); }
inline float LoadF(const Byte* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreF(Byte* p, float v) { std::memcpy(p, &v, 4); }

// ceil(2^32 / k): (n * table[k]) >> 32 is n div k exactly for n < 2^16, k < 256.
const std::array<uint64_t, 256>& ReciprocalTable() {
  static const std::array<uint64_t, 256> table = [] {
    std::array<uint64_t, 256> t{};
    // Starts at 1, so entry 0 stays 0 and nothing is divided by zero. Example: k = 200 gives
    // 21474837, and 25500 times that, shifted right by 32, is 127, as 25500 div 200.
    for (uint64_t k = 1; k < 256; ++k) t[k] = ((uint64_t(1) << 32) + k - 1) / k;
    return t;
  }();
  return table;
}

inline void RgbToCmykPixel(const uint64_t* recip, unsigned r, unsigned g, unsigned b, Byte* out) {
  // The stored CMYK is inverted: 255 means no ink. K is the brightest channel and each ink is its
  // channel as a share of K, so the quotient never exceeds 255. Example: 200, 100, 50 gives C 255,
  // M 127, Y 63, K 200. Turning that back gives 200, 99, 49, since both ways truncate.
  const unsigned k = std::max(r, std::max(g, b));
  const uint64_t m = recip[k];
  // With k = 0 the table gives 0 and all three inks come out full; they must read "none".
  const Byte none = k == 0 ? 255 : 0;
  out[0] = Byte(((r * 255u) * m) >> 32) | none;
  out[1] = Byte(((g * 255u) * m) >> 32) | none;
  out[2] = Byte(((b * 255u) * m) >> 32) | none;
  out[3] = Byte(k);
}

// sRGB transfer curves.
float SrgbToLinear(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// A byte has only 256 values, so the power function runs once for each of them and not for each
// pixel.
const std::array<float, 256>& LinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = SrgbToLinear(float(i) / 255.0f);
    return t;
  }();
  return table;
}

// Linear light in 1/65535 steps to an sRGB byte.
const std::vector<Byte>& EncodeTable() {
  // The steps must be fine because the curve is steep near black: byte 1 stands for a linear value
  // of about 0.0003, which is already index 20, so dark bytes remain distinct.
  static const std::vector<Byte> table = [] {
    std::vector<Byte> t(65536);
    for (int i = 0; i < 65536; ++i) {
      const double v = double(i) / 65535.0;
      const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
      t[i] = Byte(std::clamp(std::lround(s * 255.0), 0L, 255L));
    }
    return t;
  }();
  return table;
}

// The D65 white point. These are the row sums of the matrix in BgrToLabPixel, so white divides to
// 1, 1, 1 and neutral colours get a and b of 0. Change them only together with both matrices.
constexpr float kXn = 0.95047f, kYn = 1.0f, kZn = 1.08883f;
constexpr float kEps = 216.0f / 24389.0f;  // (6/29)^3
// kKappa * kEps is 8, the lightness at which the curve changes from the straight piece to the cube
// root.
constexpr float kKappa = 24389.0f / 27.0f;

// The two pieces meet at kEps, where both give 6/29. The straight piece avoids the endless slope
// of the cube root at 0.
inline float LabF(float t) { return t > kEps ? std::cbrt(t) : (kKappa * t + 16.0f) / 116.0f; }
inline float LabFInv(float t) {
  const float t3 = t * t * t;
  return t3 > kEps ? t3 : (116.0f * t - 16.0f) / kKappa;
}

// Lightness 0..100 is stretched over 0..255, while a and b are stored as signed bytes, clipped to
// -128..127. White becomes 255, 0, 0. Rounding to whole steps means a round trip need not return
// the exact colour.
inline void BgrToLabPixel(const float* lin, const Byte* p, Byte* out) {
  const float b = lin[p[0]], g = lin[p[1]], r = lin[p[2]];
  const float x = (0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / kXn;
  const float y = (0.2126729f * r + 0.7151522f * g + 0.0721750f * b) / kYn;
  const float z = (0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / kZn;
  const float fx = LabF(x), fy = LabF(y), fz = LabF(z);
  const float l = 116.0f * fy - 16.0f;
  const float a = 500.0f * (fx - fy);
  const float bb = 200.0f * (fy - fz);
  out[0] = Byte(std::clamp(std::lround(l * 2.55f), 0L, 255L));
  out[1] = Byte(ShortInt(std::clamp(std::lround(a), -128L, 127L)));
  out[2] = Byte(ShortInt(std::clamp(std::lround(bb), -128L, 127L)));
}

inline Byte LinearToByte(const Byte* enc, float v) {
  // Lab can describe colours outside sRGB, whose linear values fall below 0 or above 1. Without
  // the clamp they would index outside the 65536 entries.
  const float c = std::clamp(v, 0.0f, 1.0f);
  return enc[int(c * 65535.0f + 0.5f)];
}

// Undoes BgrToLabPixel. Example: 255, 0, 0 gives l = 100 and fy = fx = fz = 1, so x, y, z are the
// white point and all three channels come out 255.
inline void LabToBgrPixel(const Byte* enc, const Byte* p, Byte* out) {
  const float l = float(p[0]) * (100.0f / 255.0f);
  const float a = float(ShortInt(p[1]));
  const float bb = float(ShortInt(p[2]));
  const float fy = (l + 16.0f) / 116.0f;
  const float fx = fy + a / 500.0f;
  const float fz = fy - bb / 200.0f;
  const float x = kXn * LabFInv(fx);
  // The same split as in LabFInv, tested on the lightness itself: above 8 the cube, below it the
  // straight piece.
  const float y = l > kKappa * kEps ? fy * fy * fy : l / kKappa;
  const float z = kZn * LabFInv(fz);
  const float r = 3.2404542f * x - 1.5371385f * y - 0.4985314f * z;
  const float g = -0.9692660f * x + 1.8760108f * y + 0.0415560f * z;
  const float b = 0.0556434f * x - 0.2040259f * y + 1.0572252f * z;
  out[0] = LinearToByte(enc, b);
  out[1] = LinearToByte(enc, g);
  out[2] = LinearToByte(enc, r);
}

// ---- rows to blue, green, red ----

void Row1gToBgr(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, d += 3) {
    // The leftmost pixel is the highest bit: pixel 10 is in byte 1 under mask 0x20. A set bit is
    // white.
    const Byte v = (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    d[0] = d[1] = d[2] = v;
  }
}

void Row8pToBgr(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  // The palette must reach the highest index found in the row.
  const TRGB* pal = c.palette;
  for (int x = 0; x < w; ++x, d += 3) {
    const TRGB& e = pal[s[x]];
    d[0] = e.b;
    d[1] = e.g;
    d[2] = e.r;
  }
}

void Row8gToBgr(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
}

void Row16gToBgr(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  // Keeping the high byte exactly undoes the widening by 257: 128 becomes 32896, and 32896 >> 8 is
  // 128 again.
  for (int x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = Byte(Load16(s + 2 * x) >> 8);
}

void Row32fToBgr(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = FloatTo8(LoadF(s + 4 * x));
}

void RowCmykToBgr(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  // A hook from the settings takes over the whole row. Without one, each channel is ink times K
  // over 255, where 255 means no ink.
  if (c.cmyk_to_bgr) {
    c.cmyk_to_bgr(s, d, w);
    return;
  }
  for (int x = 0; x < w; ++x, s += 4, d += 3) {
    const unsigned k = s[3];
    d[0] = Byte(Div255(s[2] * k));
    d[1] = Byte(Div255(s[1] * k));
    d[2] = Byte(Div255(s[0] * k));
  }
}

void Row48ToBgr(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, s += 6, d += 3) {
    // 48-bit pixels are stored red first, so the order is reversed here and in BgrTo48.
    d[0] = Byte(Load16(s + 4) >> 8);
    d[1] = Byte(Load16(s + 2) >> 8);
    d[2] = Byte(Load16(s) >> 8);
  }
}

void RowLabToBgr(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  const Byte* enc = EncodeTable().data();
  for (int x = 0; x < w; ++x, s += 3, d += 3) LabToBgrPixel(enc, s, d);
}

void Row32RgbToBgr(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, s += 4, d += 3) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// ---- blue, green, red rows to other formats ----

void BgrTo1g(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  // Pixels are merged in with OR, so old contents must be cleared. The size rounds up, 10 pixels
  // taking 2 bytes, and the spare bits of the last byte stay 0.
  std::memset(d, 0, size_t(w + 7) / 8);
  for (int x = 0; x < w; ++x, s += 3)
    d[x >> 3] |= Byte((GrayOf(c, s[2], s[1], s[0]) >> 7) << (7 - (x & 7)));
}

void BgrTo8p(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  // The constructor refuses px8p as a target without a quantizer, so the pointer is set here.
  c.quantizer->MapRow(s, d, w);
}

void BgrTo8g(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  for (int x = 0; x < w; ++x, s += 3) d[x] = GrayOf(c, s[2], s[1], s[0]);
}

void BgrTo16g(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  // 257 maps 0..255 evenly onto the full range, as 255 * 257 = 65535; a shift by 8 would leave
  // white at 65280.
  for (int x = 0; x < w; ++x, s += 3) Store16(d + 2 * x, Word(GrayOf(c, s[2], s[1], s[0]) * 257u));
}

void BgrTo32f(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  for (int x = 0; x < w; ++x, s += 3)
    StoreF(d + 4 * x, float(GrayOf(c, s[2], s[1], s[0])) / 255.0f);
}

void BgrToCmyk(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  if (c.bgr_to_cmyk) {
    c.bgr_to_cmyk(s, d, w);
    return;
  }
  // Fetched once per row, which keeps the check for the table's first use out of the pixel loop.
  const uint64_t* recip = ReciprocalTable().data();
  for (int x = 0; x < w; ++x, s += 3, d += 4) RgbToCmykPixel(recip, s[2], s[1], s[0], d);
}

void BgrTo48(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, s += 3, d += 6) {
    Store16(d, Word(s[2] * 257u));
    Store16(d + 2, Word(s[1] * 257u));
    Store16(d + 4, Word(s[0] * 257u));
  }
}

void BgrToLab(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  const float* lin = LinearTable().data();
  for (int x = 0; x < w; ++x, s += 3, d += 3) BgrToLabPixel(lin, s, d);
}

void BgrTo32Rgb(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, s += 3, d += 4) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    // The fourth byte is filled with 255 on the way in and ignored by Row32RgbToBgr on the way
    // out.
    d[3] = 255;
  }
}

// ---- direct pairs that must not lose depth or pass through the colour weights ----

void Row1gTo8g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) d[x] = (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
}
void Row1gTo16g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) Store16(d + 2 * x, (s[x >> 3] & (0x80 >> (x & 7))) ? 65535 : 0);
}
void Row1gTo32f(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) StoreF(d + 4 * x, (s[x >> 3] & (0x80 >> (x & 7))) ? 1.0f : 0.0f);
}
void Row8gTo1g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  std::memset(d, 0, size_t(w + 7) / 8);
  // The top bit alone decides, so 128 and above become white. Row16gTo1g does the same at 32768.
  for (int x = 0; x < w; ++x) d[x >> 3] |= Byte((s[x] >> 7) << (7 - (x & 7)));
}
void Row16gTo1g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  std::memset(d, 0, size_t(w + 7) / 8);
  for (int x = 0; x < w; ++x) d[x >> 3] |= Byte((Load16(s + 2 * x) >> 15) << (7 - (x & 7)));
}
void Row32fTo1g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  std::memset(d, 0, size_t(w + 7) / 8);
  // Rounded to a byte first, so the limit is that of 8-bit gray: 0.5 gives 128 and turns white,
  // 0.499 gives 127 and turns black.
  for (int x = 0; x < w; ++x) d[x >> 3] |= Byte((FloatTo8(LoadF(s + 4 * x)) >> 7) << (7 - (x & 7)));
}
void Row8gTo16g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) Store16(d + 2 * x, Word(s[x] * 257u));
}
void Row16gTo8g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) d[x] = Byte(Load16(s + 2 * x) >> 8);
}
void Row8gTo32f(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) StoreF(d + 4 * x, float(s[x]) / 255.0f);
}
void Row32fTo8g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) d[x] = FloatTo8(LoadF(s + 4 * x));
}
void Row16gTo32f(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) StoreF(d + 4 * x, float(Load16(s + 2 * x)) / 65535.0f);
}
void Row32fTo16g(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x) Store16(d + 2 * x, FloatTo16(LoadF(s + 4 * x)));
}
void Row48To16g(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  // Weighted at 16 bits, since the path through 24-bit rows would keep only the high byte of each
  // channel.
  for (int x = 0; x < w; ++x, s += 6)
    Store16(d + 2 * x, Gray16Of(c, Load16(s), Load16(s + 2), Load16(s + 4)));
}
void Row48To32f(const Byte* s, Byte* d, int w, const TPxRowContext& c) {
  for (int x = 0; x < w; ++x, s += 6)
    StoreF(d + 4 * x, float(Gray16Of(c, Load16(s), Load16(s + 2), Load16(s + 4))) / 65535.0f);
}
void Row16gTo48(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, d += 6) {
    const Word v = Load16(s + 2 * x);
    Store16(d, v);
    Store16(d + 2, v);
    Store16(d + 4, v);
  }
}
void Row32fTo48(const Byte* s, Byte* d, int w, const TPxRowContext&) {
  for (int x = 0; x < w; ++x, d += 6) {
    const Word v = FloatTo16(LoadF(s + 4 * x));
    Store16(d, v);
    Store16(d + 2, v);
    Store16(d + 4, v);
  }
}
void Row32RgbTo24(const Byte* s, Byte* d, int w, const TPxRowContext& c) { Row32RgbToBgr(s, d, w, c); }

// A null answer for px24RGB means that no first step is needed, and Convert relies on this. A new
// format needs an entry here and in FromBgrOf.
TPxRowFunction ToBgrOf(TPxPixelFormat pf) {
  switch (pf) {
    case px1g: return Row1gToBgr;
    case px8p: return Row8pToBgr;
    case px8g: return Row8gToBgr;
    case px16g: return Row16gToBgr;
    case px32f: return Row32fToBgr;
    case pxCMYK: return RowCmykToBgr;
    case px48RGB: return Row48ToBgr;
    case pxCIELab: return RowLabToBgr;
    case px32RGB: return Row32RgbToBgr;
    case px24RGB:
    case pxnull: break;
  }
  return nullptr;
}

TPxRowFunction FromBgrOf(TPxPixelFormat pf) {
  switch (pf) {
    case px1g: return BgrTo1g;
    case px8p: return BgrTo8p;
    case px8g: return BgrTo8g;
    case px16g: return BgrTo16g;
    case px32f: return BgrTo32f;
    case pxCMYK: return BgrToCmyk;
    case px48RGB: return BgrTo48;
    case pxCIELab: return BgrToLab;
    case px32RGB: return BgrTo32Rgb;
    case px24RGB:
    case pxnull: break;
  }
  return nullptr;
}

// Searched once per converter, so a plain scan is enough. A pair counts in one direction only;
// those not listed, such as px48RGB to px8g, go through 24 bits.
TPxRowFunction DirectOf(TPxPixelFormat from, TPxPixelFormat to) {
  struct Pair {
    TPxPixelFormat from, to;
    TPxRowFunction fn;
  };
  static constexpr Pair pairs[] = {
      {px1g, px8g, Row1gTo8g},     {px1g, px16g, Row1gTo16g},   {px1g, px32f, Row1gTo32f},
      {px8g, px1g, Row8gTo1g},     {px16g, px1g, Row16gTo1g},   {px32f, px1g, Row32fTo1g},
      {px8g, px16g, Row8gTo16g},   {px16g, px8g, Row16gTo8g},   {px8g, px32f, Row8gTo32f},
      {px32f, px8g, Row32fTo8g},   {px16g, px32f, Row16gTo32f}, {px32f, px16g, Row32fTo16g},
      {px48RGB, px16g, Row48To16g}, {px48RGB, px32f, Row48To32f}, {px16g, px48RGB, Row16gTo48},
      {px32f, px48RGB, Row32fTo48}, {px32RGB, px24RGB, Row32RgbTo24},
  };
  for (const Pair& p : pairs)
    if (p.from == from && p.to == to) return p.fn;
  return nullptr;
}

}  // namespace

Byte PxGrayOf(Byte r, Byte g, Byte b) {
  // Reads the settings on each call, whereas a converter keeps the weights it was built with.
  const TPxGlobalSettings& s = PxGlobalSettings();
  TPxRowContext c;
  c.red = s.RedToGrayCoef;
  c.green = s.GreenToGrayCoef;
  c.blue = s.BlueToGrayCoef;
  return GrayOf(c, r, g, b);
}

TRGB PxCmykToRgb(TCMYK v) {
  const unsigned k = v.k;
  // The fields are given in the order blue, green, red, so yellow comes first and cyan last.
  return TRGB{Byte(Div255(v.y * k)), Byte(Div255(v.m * k)), Byte(Div255(v.c * k))};
}

TCMYK PxRgbToCmyk(TRGB v) {
  Byte out[4];
  RgbToCmykPixel(ReciprocalTable().data(), v.r, v.g, v.b, out);
  return TCMYK{out[0], out[1], out[2], out[3]};
}

TCIELab PxRgbToLab(TRGB v) {
  // The pixel functions read bytes in row order, so the colour is laid out as blue, green, red.
  const Byte in[3] = {v.b, v.g, v.r};
  Byte out[3];
  BgrToLabPixel(LinearTable().data(), in, out);
  return TCIELab{out[0], ShortInt(out[1]), ShortInt(out[2])};
}

TRGB PxLabToRgb(TCIELab v) {
  const Byte in[3] = {v.l, Byte(v.a), Byte(v.b)};
  Byte out[3];
  LabToBgrPixel(EncodeTable().data(), in, out);
  return TRGB{out[0], out[1], out[2]};
}

TPxRowConverter::TPxRowConverter(TPxPixelFormat from, TPxPixelFormat to, const TRGB* palette,
                                 const TPxQuantizer* quantizer) {
  const TPxGlobalSettings& s = PxGlobalSettings();
  // Only the pointers are kept: palette and quantizer must outlive the converter.
  ctx_.palette = palette;
  ctx_.quantizer = quantizer;
  ctx_.red = s.RedToGrayCoef;
  ctx_.green = s.GreenToGrayCoef;
  ctx_.blue = s.BlueToGrayCoef;
  if (s.UseCMYKProfile) {
    // Taken only when the profile is switched on; a hook that is empty leaves the row functions on
    // their plain formula.
    ctx_.cmyk_to_bgr = s.CmykRowToBgr;
    ctx_.bgr_to_cmyk = s.BgrRowToCmyk;
  }
  from_bits_ = PixelFormatBitCount(from);
  // Each early return from here to the next assignment leaves the converter invalid, and Convert
  // then writes nothing.
  if (from == pxnull || to == pxnull) return;
  if (from == px8p && !palette) return;
  if (to == px8p && !quantizer) return;
  valid_ = true;
  // Equal formats get no function at all, which Convert takes as a plain copy of the bytes.
  if (from == to) return;
  direct_ = DirectOf(from, to);
  if (direct_) return;
  to_bgr_ = ToBgrOf(from);
  from_bgr_ = FromBgrOf(to);
}

void TPxRowConverter::Convert(const Byte* src, Byte* dst, int width) {
  if (!valid_ || width <= 0) return;
  if (direct_) {
    direct_(src, dst, width, ctx_);
  } else if (to_bgr_ && from_bgr_) {
    // The scratch row only grows and is reused from row to row. It belongs to the converter, so
    // threads working at the same time need one converter each.
    if (bgr_row_.size() < size_t(width) * 3) bgr_row_.resize(size_t(width) * 3);
    to_bgr_(src, bgr_row_.data(), width, ctx_);
    from_bgr_(bgr_row_.data(), dst, width, ctx_);
  } else if (to_bgr_) {
    // The target is 24-bit itself, so the first step writes straight into it.
    to_bgr_(src, dst, width, ctx_);
  } else if (from_bgr_) {
    from_bgr_(src, dst, width, ctx_);
  } else {
    // Rounded up to whole bytes: 10 pixels of 1 bit copy 2 bytes.
    std::memcpy(dst, src, (size_t(width) * size_t(from_bits_) + 7) / 8);
  }
}

// The new image is built in result and moved into dest at the very end. A False answer therefore
// leaves dest untouched, and source and dest may be the same object.
bool PxConvertBitmap(const TPxBitmap& source, TPxBitmap& dest, TPxPixelFormat pf) {
  TPxBitmap result;
  // An empty source or pxnull gives an empty image marked with pf and counts as success.
  if (source.IsEmpty() || pf == pxnull) {
    result.SetPixelFormat(pf);
    dest = std::move(result);
    return pf == pxnull || source.IsEmpty();
  }
  const int w = source.Width(), h = source.Height();
  if (!result.Allocate(w, h, pf)) return false;
  for (int i = 0; i < 256; ++i) result.SetPalette(i, source.GetPalette(i));
  result.SetPaletteUsed(source.PaletteUsed());
  std::unique_ptr<TPxQuantizer> quantizer;
  if (pf == px8p && source.PixelFormat() != px8p) {
    // Declared before the converter, which holds a bare pointer to it and so must go first.
    quantizer = std::make_unique<TPxQuantizer>(source, nullptr, 256);
    const std::vector<TRGB>& pal = quantizer->Palette();
    // Entries beyond the colours found are set to zero, replacing those copied from the source
    // above.
    for (int i = 0; i < 256; ++i) result.SetPalette(i, i < int(pal.size()) ? pal[i] : TRGB{});
    result.SetPaletteUsed(quantizer->ColorCount());
  }
  TPxRowConverter converter(source.PixelFormat(), pf, source.Palette().data(), quantizer.get());
  if (!converter.Valid()) return false;
  for (int y = 0; y < h; ++y) converter.Convert(source.GetScanLine(y), result.GetScanLine(y), w);
  if (const TPxBitmap* alpha = source.AlphaChannelIfAny()) result.AlphaChannel().Assign(*alpha);
  result.SetAccess(source.Access());
  dest = std::move(result);
  return true;
}

// Writes one pixel in format pf, so out needs room for a whole pixel, 6 bytes for px48RGB. For
// pxnull nothing is written.
void PxPixelOfColor(TColor color, TPxPixelFormat pf, const TRGB* palette, int palette_used,
                    Byte* out) {
  const Byte bgr[3] = {ColorB(color), ColorG(color), ColorR(color)};
  if (pf == px8p) {
    // The start value exceeds the largest possible distance, 3 * 255 * 255 = 195075, so the first
    // entry is always taken. On a tie the lower index stays, and a palette with no used entries
    // gives index 0.
    int best = 0, best_distance = 1 << 30;
    for (int i = 0; i < palette_used && i < 256; ++i) {
      const int db = palette[i].b - bgr[0], dg = palette[i].g - bgr[1], dr = palette[i].r - bgr[2];
      const int distance = db * db + dg * dg + dr * dr;
      if (distance < best_distance) {
        best_distance = distance;
        best = i;
      }
    }
    out[0] = Byte(best);
    return;
  }
  if (pf == px1g) {
    // The answer is the bare value 0 or 1 in the lowest bit. The converter would instead put the
    // pixel in the highest bit, as in a row.
    out[0] = PxGrayOf(bgr[2], bgr[1], bgr[0]) >> 7;
    return;
  }
  TPxRowConverter converter(px24RGB, pf);
  converter.Convert(bgr, out, 1);
}
