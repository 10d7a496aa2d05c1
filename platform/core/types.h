// Basic types and arithmetic shared by every layer: the fixed-width names the image code
// uses, a small bit set for enumerations, and the rounding and division rules.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

using Integer = int32_t;
using Cardinal = uint32_t;
using Word = uint16_t;
using Byte = uint8_t;
using ShortInt = int8_t;
using SmallInt = int16_t;
using Int64 = int64_t;
using Double = double;
using Single = float;
using Boolean = bool;
// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Values from files can be anything, so conversions to an integer saturate at the Int64
// range and give 0 for NaN instead of being undefined.
inline Int64 SaturatingInt64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<Int64>(v);
}
// Round to nearest, halves to even: 297.5 gives 298, 72.5 gives 72.
inline Int64 Round(double v) { return SaturatingInt64(std::nearbyint(v)); }
// Pascal's div truncates toward zero and mod keeps the sign of the dividend; C++ agrees,
// these names only make ported arithmetic read as it was meant.
template <class T> constexpr T Div(T a, T b) { return a / b; }
template <class T> constexpr T Mod(T a, T b) { return a % b; }
inline Int64 Trunc(double v) { return SaturatingInt64(v); }

// A set over an enumeration whose values are below 64.
template <class E>
class TSet {
  static_assert(std::is_enum_v<E>);
  uint64_t bits_ = 0;
  static constexpr uint64_t bit(E e) { return uint64_t(1) << static_cast<unsigned>(e); }

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) bits_ |= bit(e);
  }
  constexpr bool Contains(E e) const { return (bits_ & bit(e)) != 0; }
  constexpr TSet& Include(E e) { bits_ |= bit(e); return *this; }
  constexpr TSet& Exclude(E e) { bits_ &= ~bit(e); return *this; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr uint64_t Bits() const { return bits_; }
  static constexpr TSet FromBits(uint64_t b) { TSet s; s.bits_ = b; return s; }
  constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
  constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
  constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
  constexpr bool operator==(const TSet&) const = default;
};
