#include "codecs/photo/tiff/tiff_rational.h"

#include <algorithm>
#include <cmath>

TTiffRational DoubleToTiffRational(Double Value, bool Signed) {
  // 0/0 is the rational that states no value.
  if (std::isnan(Value)) return {0, 0};
  if (Value == 0 || (!Signed && Value < 0)) return {0, 1};
  // Both terms must read back as the type's values.
  const Double largest = Signed ? 2147483647.0 : 4294967295.0;
  const bool negative = Value < 0;
  const Double x = std::fabs(Value);
  const Int64 sign = negative ? -1 : 1;
  if (x < 1e-19) return {sign, 999999999};
  if (x >= 1e19) return {sign * 999999999, 1};
  if (x >= largest) return {sign * Int64(largest), 1};
  if (x == std::floor(x)) return {sign * Int64(x), 1};

  // Convergents h/k of the continued fraction of x; stop at the first one that is x itself
  // (a rational's own terms, when x was read from one whose terms fit), or keep the last
  // one whose terms still fit.
  Double h_prev = 1, h = std::floor(x);
  Double k_prev = 0, k = 1;
  Double rest = x - std::floor(x);
  while (h / k != x && rest > 1e-300) {
    const Double inv = 1.0 / rest;
    const Double a = std::floor(inv);
    const Double h_next = a * h + h_prev, k_next = a * k + k_prev;
    if (h_next > largest || k_next > largest) break;
    h_prev = h, k_prev = k;
    h = h_next, k = k_next;
    rest = inv - a;
  }
  if (h == 0) return {sign, Int64(std::min(largest, std::round(1.0 / x)))};
  return {sign * Int64(h), Int64(k)};
}
