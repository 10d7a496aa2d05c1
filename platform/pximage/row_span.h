// Filling and copying runs of pixels inside one row, for every pixel depth.
#pragma once

#include "platform/core/types.h"

// Sets count pixels from x on to one pixel value (bits per pixel: 1 or a multiple of 8;
// for 1 bit, pixel[0] is 0 or 1).
void PxFillSpan(Byte* row, int x, int count, const Byte* pixel, int bits);
// Copies count pixels from src (from sx on) to dst (from dx on); the rows must not overlap.
void PxCopySpan(const Byte* src, int sx, Byte* dst, int dx, int count, int bits);
