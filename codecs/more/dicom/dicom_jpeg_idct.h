// The inverse DCT of one 8 x 8 block in the accurate integer arithmetic of the IJG's
// "islow" method, so that samples equal those of the reference decoders bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/types.h"

// Coef: the block's coefficients in natural (row-major) order; Quant: the quantisation table in
// the same order. Writes 8 rows of 8 level-shifted samples, clamped to 0..2^Precision - 1
// (Precision 8 or 12), Stride samples apart.
void InverseDctIslow(const int16_t* Coef, const Word* Quant, int Precision, Word* Out, ptrdiff_t Stride);
