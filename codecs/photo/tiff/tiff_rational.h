// Decimal values as TIFF rationals: a 32-bit numerator over a 32-bit denominator.
#pragma once

#include "platform/core/types.h"

struct TTiffRational {
  Int64 Numerator = 0;
  Int64 Denominator = 1;
};

// The simplest fraction that gives Value back exactly as a double, found by continued
// fractions: a value read from a rational is written as that rational (in lowest terms).
// Where no fraction with terms that fit does, the last convergent whose terms fit. They fit a
// SRATIONAL (31 bits and a sign in the numerator) when Signed, else a RATIONAL (32 bits,
// unsigned; a negative Value then has no fraction and gives 0/1). Whole numbers give n/1 and
// 0 gives 0/1; magnitudes below 1e-19 give +-1/999999999, magnitudes too large for the
// numerator give the largest numerator over 1; NaN gives 0/0, the fraction that states no
// value.
TTiffRational DoubleToTiffRational(Double Value, bool Signed = true);
