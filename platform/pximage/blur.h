// A Gaussian blur of an 8-bit gray container, as the watermarks soften the shape of a text
// and of its shadow through their alpha channels.
#pragma once

class TPxBitmap;

// The widest blur: the kernel's size and each pixel's work grow with the radius, so a radius
// taken from a file (two billion, say) would size a table no memory holds and run for hours;
// beyond this, a picture is spread so far that its shape is gone all the same.
constexpr double kMaxBlurRadius = 100;

// Blurs `gray` (px8g) in place with a Gaussian of standard deviation `radius` pixels, at
// most kMaxBlurRadius; the kernel reaches three deviations to either side and pixels
// beyond the border repeat the border, so a flat image stays flat. A radius below 0.05 (or
// not a number) or a container of another format is left alone. Answers False only when
// memory is short (the image is then unchanged).
bool BlurGray8(TPxBitmap& gray, double radius);
