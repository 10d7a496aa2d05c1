#include "codecs/photo/tiff/tiff_rational.h"

#include <cmath>
#include <limits>

namespace {

constexpr Double kTolerance = 5e-9;
constexpr Double kLargest = 2147483647.0;  // both terms must read back as signed values

}  // namespace

TTiffRational DoubleToTiffRational(Double Value) {
  if (std::isnan(Value) || Value == 0) return {0, 1};
  const bool negative = Value < 0;
  const Double x = std::fabs(Value);
  const Integer sign = negative ? -1 : 1;
  if (x < 1e-19) return {sign, 999999999};
  if (x >= 1e19) return {sign * 999999999, 1};
  if (x >= kLargest) return {sign * Integer(kLargest), 1};
  if (x == std::floor(x)) return {sign * Integer(x), 1};

  // Convergents h/k of the continued fraction of x; stop at the first one close enough,
  // or keep the last one whose terms still fit.
  Double h_prev = 1, h = std::floor(x);
  Double k_prev = 0, k = 1;
  Double rest = x - std::floor(x);
  while (std::fabs(x - h / k) > kTolerance && rest > 1e-300) {
    const Double inv = 1.0 / rest;
    const Double a = std::floor(inv);
    const Double h_next = a * h + h_prev, k_next = a * k + k_prev;
    if (h_next > kLargest || k_next > kLargest) break;
    h_prev = h, k_prev = k;
    h = h_next, k = k_next;
    rest = inv - a;
  }
  if (h == 0) return {sign, Integer(std::min(kLargest, std::round(1.0 / x)))};
  return {sign * Integer(h), Integer(k)};
}
