// PackBits, the run-length coding of TIFF compression 32773.
#pragma once

#include <vector>

#include "platform/core/types.h"

// Appends one coded row to Out: runs of 4 to 128 equal bytes as the count byte 1 - run and
// the byte; everything else in literal runs of at most 128 bytes, each led by its length - 1.
void EncodeTiffPackBitsRow(const Byte* Row, Integer Length, std::vector<Byte>& Out);
