// The resampling filters the viewer, the save engine and the thumbnails choose from, and the
// kernels behind the weighted ones.
#pragma once

#include <cstdint>

#include "platform/core/types.h"

// Stored by ordinal in the settings file and listed in this order in the filter boxes.
enum TResampleFilter : uint8_t {
  rfNone = 0,
  rfTriangle = 1,
  rfHermite = 2,
  rfBell = 3,
  rfBSpline = 4,
  rfLanczos3 = 5,
  rfMitchell = 6,
  rfNearest = 7,
  rfLinear = 8,
  rfFastLinear = 9,
  rfBilinear = 10,
  rfBicubic = 11,
  rfProjectBW = 12,  // dark detail wins: thin black lines on white survive a reduction
  rfProjectWB = 13,  // light detail wins: thin white lines on black survive a reduction
};

// How a filter turns source pixels into one destination pixel.
enum class TResampleMethod : uint8_t {
  Nearest,    // copy the pixel under the destination pixel's centre
  Weighted,   // a convolution kernel (below)
  MinOfArea,  // darkest value of the covered source area
  MaxOfArea,  // lightest value of the covered source area
};

TResampleMethod ResampleMethodOf(TResampleFilter filter);

// A separable kernel: weight(x) is zero for |x| >= support. When widen is set the kernel is
// stretched over the source pixels a destination pixel covers on reduction, so that every
// source pixel contributes; without it the kernel only interpolates (cheaper, may alias).
struct TResampleKernel {
  double (*weight)(double x) = nullptr;
  double support = 0;
  bool widen = true;
};

// The kernel of a weighted filter; filters of another method answer the triangle.
TResampleKernel ResampleKernelOf(TResampleFilter filter);
