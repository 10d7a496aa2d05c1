#include "ink_model.h"

#include <cmath>

namespace {

// Solid-ink densities in the red, green and blue bands.
constexpr double kDensity[4][3] = {
    {1.35, 0.48, 0.18},  // cyan
    {0.12, 1.30, 0.60},  // magenta
    {0.03, 0.10, 1.00},  // yellow
    {1.55, 1.55, 1.50},  // black
};
// Extra area a half-tone dot covers at 50 %.
constexpr double kDotGain = 0.14;

double EffectiveCoverage(double amount) { return amount + 4 * kDotGain * amount * (1 - amount); }

// Linear band reflectances treated as linear sRGB, adapted to D50 (the matrix of the
// D50 sRGB primaries).
cmsCIEXYZ BandsToXYZ(const double r[3]) {
  cmsCIEXYZ xyz;
  xyz.X = 0.4360747 * r[0] + 0.3850649 * r[1] + 0.1430804 * r[2];
  xyz.Y = 0.2225045 * r[0] + 0.7168786 * r[1] + 0.0606169 * r[2];
  xyz.Z = 0.0139322 * r[0] + 0.0971045 * r[1] + 0.7141733 * r[2];
  return xyz;
}

}  // namespace

cmsCIELab InkToLab(double c, double m, double y, double k) {
  const double amount[4] = {c, m, y, k};
  double reflect[3] = {1, 1, 1};
  for (int ink = 0; ink < 4; ++ink) {
    const double a = EffectiveCoverage(amount[ink]);
    for (int band = 0; band < 3; ++band) {
      // Murray-Davies per ink; overprinted inks multiply.
      const double solid = std::pow(10.0, -kDensity[ink][band]);
      reflect[band] *= 1 - a * (1 - solid);
    }
  }
  const cmsCIEXYZ xyz = BandsToXYZ(reflect);
  cmsCIELab lab;
  cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
  return lab;
}
