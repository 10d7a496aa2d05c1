/*
 * Sorts filters by resampling method and gives the weighted ones their kernel: a weight function,
 * its support and whether it widens on reduction. The kernel functions are symmetric around zero
 * and reach zero at their support, so each support in ResampleKernelOf has to match the range its
 * function covers. The method has to be asked for first, because ResampleKernelOf answers a
 * triangle even for the nearest and projection filters.
 */
#include "platform/pximage/resample_filter.h"

#include <cmath>
#include <numbers>

namespace {

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

double Hermite(double x) {
  x = std::fabs(x);
  return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

// The quadratic B-spline.
double Bell(double x) {
  x = std::fabs(x);
  if (x < 0.5) return 0.75 - x * x;
  // Both pieces give 0.5 at x = 0.5, and this one falls to 0 at 1.5, so the curve has no step.
  if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
  return 0.0;
}

// The two-parameter family of cubic kernels (B and C as Mitchell and Netravali name them).
template <int B6, int C6>  // B and C times 6, so that the coefficients fold at compile time
double CubicBC(double x) {
  // The arguments count sixths: <2, 2> means B = C = 1/3, and <0, 3> means B = 0, C = 1/2.
  constexpr double B = B6 / 6.0, C = C6 / 6.0;
  x = std::fabs(x);
  if (x < 1.0)
    return ((12.0 - 9.0 * B - 6.0 * C) * x * x * x + (-18.0 + 12.0 * B + 6.0 * C) * x * x +
            (6.0 - 2.0 * B)) / 6.0;
  if (x < 2.0)
    return ((-B - 6.0 * C) * x * x * x + (6.0 * B + 30.0 * C) * x * x +
            (-12.0 * B - 48.0 * C) * x + (8.0 * B + 24.0 * C)) / 6.0;
  return 0.0;
}

double Sinc(double x) {
  // The limit at zero; the division below would give NaN.
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double Lanczos3(double x) {
  x = std::fabs(x);
  return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

}  // namespace

TResampleMethod ResampleMethodOf(TResampleFilter filter) {
  switch (filter) {
    case rfNone:
    case rfNearest:
      return TResampleMethod::Nearest;
    case rfProjectBW:
      return TResampleMethod::MinOfArea;
    case rfProjectWB:
      return TResampleMethod::MaxOfArea;
    // An ordinal outside the enum lands here too and gets the triangle.
    default:
      return TResampleMethod::Weighted;
  }
}

TResampleKernel ResampleKernelOf(TResampleFilter filter) {
  switch (filter) {
    case rfHermite: return {Hermite, 1.0, true};
    case rfBell: return {Bell, 1.5, true};
    case rfBSpline: return {CubicBC<6, 0>, 2.0, true};
    case rfLanczos3: return {Lanczos3, 3.0, true};
    case rfMitchell: return {CubicBC<2, 2>, 2.0, true};
    case rfBicubic: return {CubicBC<0, 3>, 2.0, true};  // Catmull-Rom
    case rfFastLinear: return {Triangle, 1.0, false};
    default: return {Triangle, 1.0, true};  // triangle, linear, bilinear
  }
}
