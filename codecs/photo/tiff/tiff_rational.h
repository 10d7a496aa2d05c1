// Decimal values as TIFF rationals: a 32-bit numerator over a 32-bit denominator.
#pragma once

#include "platform/core/types.h"

struct TTiffRational {
  Integer Numerator = 0;
  Integer Denominator = 1;
};

// The closest fraction found by continued fractions, to within 5e-9 when the terms fit in
// 31 bits. The sign is kept in the numerator; whole numbers give n/1 and 0 gives 0/1;
// magnitudes below 1e-19 give +-1/999999999, magnitudes too large for the numerator give
// the largest numerator over 1; NaN gives 0/1.
TTiffRational DoubleToTiffRational(Double Value);
