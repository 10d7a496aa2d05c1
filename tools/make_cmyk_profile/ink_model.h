// A small printing model: four process inks on white paper, each with a density in the
// red, green and blue thirds of the spectrum and a mid-tone dot gain. Good enough for a
// plausible press-like CMYK space; it is not a measured characterisation.
#pragma once

#include <lcms2.h>

// Ink amounts 0..1 (0 = none) to CIELab relative to D50, paper white being L 100.
cmsCIELab InkToLab(double c, double m, double y, double k);
