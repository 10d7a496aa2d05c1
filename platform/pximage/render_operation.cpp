/*
 * Computes what a front pixel and a back pixel give under each blend operation, at full strength;
 * mixing by transparency is left to the caller. Operations that treat channels alone are written
 * once as integer formulas in BlendChannel, and PxBlendTable caches each as a 256 x 256 table on
 * first use. The others need the whole pixel: PxBlendPixel swaps channels, picks by row, or goes
 * through 0..1 colours with the luminosity, saturation and lightness helpers.
 * PxIsSeparableOperation decides between the two ways.
 */
#include "platform/pximage/render_operation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numbers>

namespace {

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

int Screen(int a, int b) { return 255 - (255 - a) * (255 - b) / 255; }

// a is the back (the pixel under the layer), b the front (the layer's pixel).
int BlendChannel(TPxRenderOperation op, int a, int b) {
  // Divisions truncate, and each variable divisor is kept from being zero by a test before it.
  // Results must end within 0..255, because the table stores them as bytes.
  switch (op) {
    case roAdd: return std::min(255, a + b);
    case roSub: return std::abs(a - b);
    case roDiv: return b == 0 ? (a ? 255 : 0) : std::min(255, a * 255 / b);
    case roMul: return a * b / 255;
    case roOR: return a | b;
    case roAND: return a & b;
    case roXOR: return a ^ b;
    case roMAX: return std::max(a, b);
    case roMIN: return std::min(a, b);
    case roAverage: return (a + b) / 2;
    case roScreen: return Screen(a, b);
    case roNegation: return 255 - std::abs(255 - a - b);
    case roExclusion: return a + b - 2 * a * b / 255;
    // Overlay and hard light share both formulas; overlay chooses by the back, hard light by the
    // front.
    case roOverlay: return a < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    case roHardLight: return b < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    // Slides from multiply to screen as the back gets brighter: a = b = 128 mixes 64 and 192 into
    // 128.
    case roSoftLight: return ((255 - a) * (a * b / 255) + a * Screen(a, b)) / 255;
    case roColorEdge: return b == 255 ? 255 : std::min(255, a * 255 / (255 - b));  // colour dodge
    // The clamp catches dark backs: a = b = 100 gives 255 - 395, which becomes 0.
    case roColorBurn: return b == 0 ? 0 : Clamp255(255 - (255 - a) * 255 / b);
    case roInverseColorDodge: return a == 255 ? 255 : std::min(255, b * 255 / (255 - a));
    case roInverseColorBurn: return a == 0 ? 0 : Clamp255(255 - (255 - b) * 255 / a);
    case roSoftDodge:
      if (a + b < 256) return b == 255 ? 255 : std::min(255, a * 128 / (255 - b));
      // Here a + b is at least 256 and b at most 255, so a is at least 1 and the division is
      // defined; the same holds for b in roSoftBurn.
      return Clamp255(255 - (255 - b) * 128 / a);
    case roSoftBurn:
      if (a + b < 256) return a == 255 ? 255 : std::min(255, b * 128 / (255 - a));
      return Clamp255(255 - (255 - a) * 128 / b);
    case roReflect: return b == 255 ? 255 : std::min(255, a * a / (255 - b));
    case roGlow: return a == 255 ? 255 : std::min(255, b * b / (255 - a));
    case roFreeze: return b == 0 ? 0 : Clamp255(255 - (255 - a) * (255 - a) / b);
    case roEat: return a == 0 ? 0 : Clamp255(255 - (255 - b) * (255 - b) / a);
    case roSubtractive: return std::max(0, a + b - 255);
    case roInterpolation:
      // Two full inputs give 256, one more than a byte holds, hence the clamp.
      return Clamp255(int(std::lround(128.0 - 64.0 * std::cos(std::numbers::pi * a / 255.0) -
                                      64.0 * std::cos(std::numbers::pi * b / 255.0))));
    // A front of 128 leaves the back as it is; a = 200, b = 100 gives 144.
    case roStamp: return Clamp255(a + 2 * b - 256);
    default: return b;  // normal; the cross-fade is the layer's transparency itself
  }
}

// Non-separable colour operations on 0..1 values (luminosity with the usual luma weights).
struct TRgbF {
  double r, g, b;
};

// The weights add up to 1, so adding d to all three components raises the luminosity by d, which
// SetLum relies on.
double Lum(TRgbF c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }

TRgbF ClipColor(TRgbF c) {
  // Shrinks the distance of every component from l until the one out of range lands on 0 or 1;
  // scaling around l keeps the luminosity. For (1.2, 0.6, 0.2), l is 0.736 and red comes down to
  // 1.
  const double l = Lum(c);
  const double n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  auto fix = [&](double v) {
    if (n < 0.0) v = l + (v - l) * l / (l - n);
    if (x > 1.0) v = l + (v - l) * (1.0 - l) / (x - l);
    return v;
  };
  return {fix(c.r), fix(c.g), fix(c.b)};
}

TRgbF SetLum(TRgbF c, double l) {
  const double d = l - Lum(c);
  return ClipColor({c.r + d, c.g + d, c.b + d});
}

double Sat(TRgbF c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

TRgbF SetSat(TRgbF c, double s) {
  // The sorted pointers lead into c, the local copy, so writing through them changes the right
  // channel whatever the order of the components.
  double* v[3] = {&c.r, &c.g, &c.b};
  std::sort(v, v + 3, [](double* x, double* y) { return *x < *y; });
  // The middle value is worked out first because it needs the old extremes. With s = 0.3, (0.2,
  // 0.5, 0.8) becomes (0, 0.15, 0.3). A gray has no hue to stretch and becomes zero, and SetLum
  // then gives it its level.
  if (*v[2] > *v[0]) {
    *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
    *v[2] = s;
  } else {
    *v[1] = *v[2] = 0.0;
  }
  *v[0] = 0.0;
  return c;
}

// HSL lightness: (max + min) / 2, replaced while hue and saturation stay.
TRgbF SetLightness(TRgbF c, double l) {
  const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  const double old = (mx + mn) / 2.0;
  // A gray has zero chroma, and the divisions below would fail on it.
  if (mx == mn) return {l, l, l};
  const double s = old <= 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2.0 - mx - mn);
  // The chroma possible at a lightness shrinks towards black and white, so it is rebuilt from s
  // for the new l. Extremes 0.8 and 0.4 have s = 0.5; at l = 0.3 the chroma is 0.3 and they become
  // 0.45 and 0.15.
  const double chroma_new = l <= 0.5 ? s * 2.0 * l : s * (2.0 - 2.0 * l);
  const double scale = chroma_new / (mx - mn);
  auto f = [&](double v) { return l + (v - old) * scale; };
  return {f(c.r), f(c.g), f(c.b)};
}

TRgbF ToF(TRGB c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0}; }
TRGB FromF(TRgbF c) {
  // Rounds and clamps; the result is filled in TRGB's order of blue, green, red.
  auto q = [](double v) { return Byte(Clamp255(int(std::lround(v * 255.0)))); };
  return TRGB{q(c.b), q(c.g), q(c.r)};
}

// The weights sum to 1000 and 500 rounds to nearest, so white stays 255.
Byte Gray(TRGB c) { return Byte((c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000); }

// Red-cyan anaglyph with the least-squares matrices of Dubois: back is the left eye.
TRGB Dubois(TRGB l, TRGB r) {
  auto q = [](double v) { return Byte(Clamp255(int(std::lround(v)))); };
  // The rows stand in the order blue, green, red. Negative weights can push a sum below 0 and the
  // large ones above 255, so q clamps.
  return TRGB{
      q(-0.015 * l.r - 0.021 * l.g - 0.005 * l.b - 0.072 * r.r - 0.113 * r.g + 1.226 * r.b),
      q(-0.040 * l.r - 0.038 * l.g - 0.016 * l.b + 0.378 * r.r + 0.734 * r.g - 0.018 * r.b),
      q(0.456 * l.r + 0.500 * l.g + 0.176 * l.b - 0.043 * r.r - 0.088 * r.g - 0.002 * r.b)};
}

}  // namespace

// Depends on the order of the enum: everything before roRed must have a formula for one channel,
// or fall to BlendChannel's default as roXFader does. An operation that needs the whole pixel has
// to come after it.
bool PxIsSeparableOperation(TPxRenderOperation op) { return op < roRed; }

const Byte* PxBlendTable(TPxRenderOperation op) {
  static std::array<std::once_flag, kRenderOperationCount> once;
  static std::array<std::unique_ptr<Byte[]>, kRenderOperationCount> tables;
  // Non-separable or out-of-range operations share the normal table, so the index stays inside
  // both arrays.
  const int i = op < kRenderOperationCount && PxIsSeparableOperation(op) ? op : roNormal;
  // Threads arriving together wait until the table is complete. The pointer stays valid for the
  // program's life, so callers may keep it for a whole row.
  std::call_once(once[i], [i] {
    auto t = std::make_unique<Byte[]>(256 * 256);
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) t[a * 256 + b] = Byte(BlendChannel(TPxRenderOperation(i), a, b));
    tables[i] = std::move(t);
  });
  return tables[i].get();
}

TRGB PxBlendPixel(TPxRenderOperation op, TRGB back, TRGB front, int row) {
  if (PxIsSeparableOperation(op)) {
    const Byte* t = PxBlendTable(op);
    return TRGB{t[back.b * 256 + front.b], t[back.g * 256 + front.g], t[back.r * 256 + front.r]};
  }
  switch (op) {
    case roRed: return TRGB{back.b, back.g, front.r};
    case roGreen: return TRGB{back.b, front.g, back.r};
    case roBlue: return TRGB{front.b, back.g, back.r};
    case roHue: {
      const TRgbF b = ToF(back);
      // Takes the front's hue with the back's saturation and luminosity. Saturation goes first,
      // since SetSat moves the luminosity that SetLum then fixes.
      return FromF(SetLum(SetSat(ToF(front), Sat(b)), Lum(b)));
    }
    case roSaturation: {
      const TRgbF b = ToF(back);
      return FromF(SetLum(SetSat(b, Sat(ToF(front))), Lum(b)));
    }
    case roColor: return FromF(SetLum(ToF(front), Lum(ToF(back))));
    case roLuminosity: {
      const TRgbF f = ToF(front);
      // Uses HSL lightness, the middle of the extremes, whereas roLuminosityAdvanced matches the
      // weighted luminosity.
      return FromF(SetLightness(ToF(back), (std::max({f.r, f.g, f.b}) + std::min({f.r, f.g, f.b})) / 2.0));
    }
    case roLuminosityAdvanced: return FromF(SetLum(ToF(back), Lum(ToF(front))));
    case roStereoBW: {
      const Byte l = Gray(back), r = Gray(front);
      // The left eye (back) goes to red, the right eye (front) to green and blue.
      return TRGB{r, r, l};
    }
    case roStereoColor: return TRGB{front.b, front.g, back.r};
    case roStereoColorDubois: return Dubois(back, front);
    case roStereoEven: return row % 2 == 0 ? front : back;
    case roStereoOdd: return row % 2 != 0 ? front : back;
    default: return front;
  }
}
