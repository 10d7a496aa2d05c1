// The image operations against reference formulas written here pixel by pixel in plain
// floating point (the golden images are computed, not stored, so they cannot drift from
// the documented formulas), and gamma against ImageMagick. Tolerances: one level per
// channel for the operations computed in real numbers (the operation and the reference
// may round a value lying near .5 differently); none for the integer ones.
#include "platform/pximage/image_proc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pximage/bitmap.h"
#include "tests/platform/pximage/netpbm_io.h"
#include "tests/support/test_support.h"

namespace {

// Three channel values in real numbers, red first, while bitmap bytes are blue first. References
// may leave 0..255 in it; the comparing test clips them.
struct Rgb {
  double r, g, b;
};

// 32 x 24: a gray ramp, saturated and pale colours, dark and light corners, noise: every
// operation's clipping and hue handling shows somewhere.
TPxBitmap Fixture() {
  // Four bands of six rows. The ramp reaches 31 * 255 / 31 = 255 exactly, and the other bands stay
  // within 0..255 through the modulo or small steps (255 - 31 * 8 = 7), so the casts to Byte lose
  // nothing.
  TPxBitmap b(32, 24, px24RGB);
  for (int y = 0; y < b.Height(); ++y) {
    Byte* p = b.GetScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 3) {
      int r, g, bl;
      if (y < 6) r = g = bl = x * 255 / 31;
      else if (y < 12) r = (x * 37) % 256, g = (x * 11 + y * 50) % 256, bl = 255 - x * 8;
      else if (y < 18) r = 200 + x % 50, g = 180 + (x * 3) % 60, bl = 170;
      else r = (x * 97 + y * 31) % 256, g = (x * 13 + y * 71) % 256, bl = (x * 53 + y * 19) % 256;
      p[0] = Byte(bl);
      p[1] = Byte(g);
      p[2] = Byte(r);
    }
  }
  return b;
}

double Clip(double v) { return std::clamp(v, 0.0, 255.0); }
double Gray(const Rgb& c) { return (c.r * 21 + c.g * 71 + c.b * 8) / 100; }

// Gives the hue in degrees from 0 to below 360, and saturation and luminance in 0..1. The hue is
// counted in sixths of the circle, starting from the channel that is largest, then multiplied by
// 60.
void ToHsl(const Rgb& c, double& h, double& s, double& l) {
  const double r = c.r / 255, g = c.g / 255, b = c.b / 255;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  h = s = 0;
  // Gray has no hue, and the divisions below would be by zero.
  if (mx == mn) return;
  const double d = mx - mn;
  s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  // Adding 6 keeps the hue from going negative when blue exceeds green: red and blue at 1 and
  // green at 0 give -1 + 6 = 5, which is 300 degrees.
  if (mx == r) h = std::fmod((g - b) / d + 6, 6);
  else if (mx == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h *= 60;
}

// HSL to RGB through chroma and the hue's sector (a different road from the operation's).
Rgb FromHsl(double h, double s, double l) {
  // Chroma is the distance between the largest and smallest channel. For h = 120, s = 1, l = 0.5
  // it is 1, the sector value hp is 2, x is 0 and m is 0, so the result is pure green (0, 255, 0).
  const double c = (1 - std::fabs(2 * l - 1)) * s;
  // The double fmod brings turned hues back into the circle: 420 becomes 60, and -30 becomes 330.
  const double hp = std::fmod(std::fmod(h, 360) + 360, 360) / 60;
  const double x = c * (1 - std::fabs(std::fmod(hp, 2) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  const double m = l - c / 2;
  return {(r + m) * 255, (g + m) * 255, (b + m) * 255};
}

// The white comes from BlackBodyWhite itself, so the temperature cases check how it is applied,
// not its values. They divide by the white of 6500 K, which cancels a common scale.
Rgb Planck(double k) {
  double r, g, b;
  BlackBodyWhite(k, r, g, b);
  return {r, g, b};
}

// One operation with its formula: apply runs it on a whole image, reference gives the wanted
// colour from one source pixel. Only operations whose result depends on that pixel alone can be
// written this way.
struct PointCase {
  const char* name;
  std::function<bool(TPxImageProc&)> apply;
  std::function<Rgb(Rgb)> reference;
};

std::vector<PointCase> PointCases() {
  return {
      {"GammaLightens", [](TPxImageProc& p) { return p.GammaCorrect(1.8); },
       [](Rgb c) {
         // The exponent is 1 / gamma, so a gamma above 1 lightens: 64 becomes about 118.
         auto f = [](double v) { return 255 * std::pow(v / 255, 1 / 1.8); };
         return Rgb{f(c.r), f(c.g), f(c.b)};
       }},
      {"GammaDarkensRedOnly", [](TPxImageProc& p) { return p.GammaCorrect(0.5, {chRed}); },
       [](Rgb c) { return Rgb{255 * std::pow(c.r / 255, 2.0), c.g, c.b}; }},
      {"BrightnessAndContrast", [](TPxImageProc& p) { return p.AdjustBrightnessContrastSaturation(40, -30, 0); },
       [](Rgb c) {
         // Brightness 40 scales by 1.4, contrast -30 by 0.7 around 127.5, and clipping comes only
         // at the end: 200 goes to 280 and then 234.25. Clipping 280 to 255 in between would give
         // 216.75, far outside the tolerance.
         auto f = [](double v) { return (Clip((v * 1.4 - 127.5) * 0.7 + 127.5)); };
         return Rgb{f(c.r), f(c.g), f(c.b)};
       }},
      {"DarkerWithMoreContrast", [](TPxImageProc& p) { return p.AdjustBrightnessContrastSaturation(-83, 60, 0); },
       [](Rgb c) {
         // Brightness -83 leaves 0.17 of the value. Even 255 becomes 43.35, and contrast 1.6 takes
         // that to -7.14, so the expected picture is black throughout and the case rests on the
         // cut at zero.
         auto f = [](double v) { return (Clip((v * 0.17 - 127.5) * 1.6 + 127.5)); };
         return Rgb{f(c.r), f(c.g), f(c.b)};
       }},
      {"SaturationAfterBrightness", [](TPxImageProc& p) { return p.AdjustBrightnessContrastSaturation(10, 0, 50); },
       [](Rgb c) {
         // With a saturation change the brightness step is rounded and clipped first, so the
         // saturation starts from whole byte values: 240 becomes 264 and then 255.
         auto f = [](double v) { return std::round(Clip(v * 1.1)); };
         const Rgb t{f(c.r), f(c.g), f(c.b)};
         const double y = Gray(t);
         return Rgb{y + (t.r - y) * 1.5, y + (t.g - y) * 1.5, y + (t.b - y) * 1.5};
       }},
      {"IntensityPerChannel", [](TPxImageProc& p) { return p.IntensityRGBAll(-255, 30, 255); },
       [](Rgb c) { return Rgb{c.r - 255, c.g + 30, c.b + 255}; }},
      {"TemperatureWarm", [](TPxImageProc& p) { return p.AdjustTemperature(3000); },
       [](Rgb c) {
         // Each channel is scaled by the white at the wanted temperature over the white at 6500 K,
         // so 6500 itself leaves the picture alone.
         const Rgb w = Planck(3000), n = Planck(6500);
         return Rgb{c.r * w.r / n.r, c.g * w.g / n.g, c.b * w.b / n.b};
       }},
      {"TemperatureCold", [](TPxImageProc& p) { return p.AdjustTemperature(20000); },
       [](Rgb c) {
         const Rgb w = Planck(20000), n = Planck(6500);
         return Rgb{c.r * w.r / n.r, c.g * w.g / n.g, c.b * w.b / n.b};
       }},
      {"TintMagenta", [](TPxImageProc& p) { return p.AdjustTint(180); },
       [](Rgb c) { return Rgb{c.r * 1.25, c.g * 0.5, c.b * 1.25}; }},
      {"TintGreen", [](TPxImageProc& p) { return p.AdjustTint(-90); },
       [](Rgb c) { return Rgb{c.r * 0.875, c.g * 1.25, c.b * 0.875}; }},
      {"HslSaturationAndLuminance", [](TPxImageProc& p) { return p.HSLvar(0, 60, -20); },
       [](Rgb c) {
         // The two values act differently: 60 multiplies the saturation by 1.6, capped at 1, while
         // -20 takes 0.2 off the luminance.
         double h, s, l;
         ToHsl(c, h, s, l);
         return FromHsl(h, std::min(1.0, s * 1.6), std::clamp(l - 0.2, 0.0, 1.0));
       }},
      {"HslDesaturate", [](TPxImageProc& p) { return p.HSLvar(0, -100, 25); },
       [](Rgb c) {
         double h, s, l;
         ToHsl(c, h, s, l);
         return FromHsl(h, 0, std::min(1.0, l + 0.25));
       }},
      {"HslHueTurn", [](TPxImageProc& p) { return p.HSLvar(120, 0, 0); },
       [](Rgb c) {
         double h, s, l;
         ToHsl(c, h, s, l);
         return FromHsl(h + 120, s, l);
       }},
      {"Gray", [](TPxImageProc& p) { return p.ConvertToGray(); },
       [](Rgb c) {
         // Whole-number gray, rounded down: (200, 100, 10) gives 11380 / 100 = 113.8 and so 113.
         const double y = std::floor((c.r * 21 + c.g * 71 + c.b * 8) / 100);
         return Rgb{y, y, y};
       }},
      {"Sepia", [](TPxImageProc& p) { return p.Colorize(40, 50, 1.1); },
       [](Rgb c) { return FromHsl(40, 0.5, std::min(1.0, 1.1 * std::floor(Gray(c)) / 255)); }},
  };
}

class PointOperation : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointOperation, MatchesTheFormulaWithinOneLevel) {
  const TPxBitmap source = Fixture();
  TPxBitmap image = source;
  TPxImageProc proc(&image);
  ASSERT_TRUE(GetParam().apply(proc));
  for (int y = 0; y < source.Height(); ++y) {
    const Byte* s = source.GetScanLine(y);
    const Byte* d = image.GetScanLine(y);
    for (int x = 0; x < source.Width(); ++x, s += 3, d += 3) {
      const Rgb want = GetParam().reference({double(s[2]), double(s[1]), double(s[0])});
      // Put into blue, green, red order so that c indexes it and the bitmap bytes alike.
      const double expected[3] = {Clip(want.b), Clip(want.g), Clip(want.r)};
      for (int c = 0; c < 3; ++c) {
        // The difference is rounded before the comparison, so 1.4 passes and 1.5 fails.
        const int diff = int(std::lround(std::fabs(d[c] - expected[c])));
        ASSERT_LE(diff, 1) << "pixel " << x << "," << y << " channel " << c << " source " << int(s[c]);
      }
    }
  }
}

// The case name becomes part of the test name, so it must be unique and should hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(ImageProc, PointOperation, ::testing::ValuesIn(PointCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The neutral values of the preview change no pixel.
TEST(ImageProc, NeutralValuesKeepEveryPixel) {
  const TPxBitmap source = Fixture();
  TPxBitmap image = source;
  TPxImageProc proc(&image);
  ASSERT_TRUE(proc.GammaCorrect(1.0));
  ASSERT_TRUE(proc.AdjustBrightnessContrastSaturation(0, 0, 0));
  ASSERT_TRUE(proc.IntensityRGBAll(0, 0, 0));
  ASSERT_TRUE(proc.AdjustTemperature(6500));
  ASSERT_TRUE(proc.AdjustTint(0));
  ASSERT_TRUE(proc.HSLvar(0, 0, 0));
  ASSERT_TRUE(proc.Sharpen(0, 4));
  for (int y = 0; y < source.Height(); ++y)
    ASSERT_EQ(0, std::memcmp(source.GetScanLine(y), image.GetScanLine(y), size_t(source.Width()) * 3)) << "row " << y;
}

// Sharpening, exactly: v + round(i (4v - four neighbours) / 10), or with the eight
// neighbours v + round(i (8v - eight) / 20); the border repeats.
TEST(ImageProc, SharpenIsTheLaplacianWithRepeatedBorder) {
  for (const int neighbourhood : {4, 8}) {
    for (const int intensity : {1, 7, 10}) {
      const TPxBitmap source = Fixture();
      TPxBitmap image = source;
      TPxImageProc proc(&image);
      ASSERT_TRUE(proc.Sharpen(intensity, neighbourhood));
      const int w = source.Width(), h = source.Height();
      // Clamping both coordinates repeats the edge pixels, and reading from source keeps already
      // sharpened neighbours out of the sum.
      auto at = [&](int x, int y, int c) {
        return int(source.GetScanLine(std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1) * 3 + c]);
      };
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) {
            const int v = at(x, y, c);
            double change;
            if (neighbourhood == 4) {
              // With intensity 7, a value of 100 among neighbours of 90 changes by 7 * 40 / 10 =
              // 28.
              change = intensity * (4.0 * v - at(x - 1, y, c) - at(x + 1, y, c) - at(x, y - 1, c) - at(x, y + 1, c)) / 10;
            } else {
              int sum = 0;
              for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                  if (dx || dy) sum += at(x + dx, y + dy, c);
              // The divisor doubles with the number of neighbours: the same 100 among eight 90s
              // gives 7 * 80 / 20 = 28 as well.
              change = intensity * (8.0 * v - sum) / 20;
            }
            // Halves go away from zero on both sides: 2.5 to 3 and -2.5 to -3.
            const double rounded = change >= 0 ? std::floor(change + 0.5) : -std::floor(-change + 0.5);
            ASSERT_EQ(int(image.GetScanLine(y)[x * 3 + c]), int(Clip(v + rounded)))
                << "n " << neighbourhood << " i " << intensity << " at " << x << "," << y;
          }
    }
  }
}

// Channel steps composed inside BeginUpdate / EndUpdate give the pixels of one pass each,
// also with another operation between them (which sees the steps before it done).
TEST(ImageProc, ComposedChannelStepsEqualOnePassEach) {
  const TPxBitmap source = Fixture();
  // HSLvar mixes the channels, so the three steps before it cannot wait behind it. Temperature and
  // tint follow it with nothing after them and stay pending until EndUpdate.
  const auto steps = [](TPxImageProc& p) {
    EXPECT_TRUE(p.GammaCorrect(1.4, {chRed, chBlue}));
    EXPECT_TRUE(p.AdjustBrightnessContrastSaturation(-20, 35, 0));
    EXPECT_TRUE(p.IntensityRGBAll(25, -40, 10));
    EXPECT_TRUE(p.HSLvar(0, 30, -5));
    EXPECT_TRUE(p.AdjustTemperature(4200));
    EXPECT_TRUE(p.AdjustTint(-60));
  };
  TPxBitmap separate = source, composed = source;
  TPxImageProc one(&separate), batch(&composed);
  steps(one);
  int reports = 0;
  batch.OnProgress = [&](void*, Integer) { ++reports; };
  batch.BeginUpdate();
  steps(batch);
  // Taken before EndUpdate so that the reports of the pending steps can be told from earlier ones.
  const int before_end = reports;
  batch.EndUpdate();
  EXPECT_GT(reports, before_end) << "the last two steps ran at EndUpdate";
  for (int y = 0; y < source.Height(); ++y)
    ASSERT_EQ(0, std::memcmp(separate.GetScanLine(y), composed.GetScanLine(y), size_t(source.Width()) * 3)) << "row " << y;
  TPxBitmap none;
  TPxImageProc empty(&none);
  empty.BeginUpdate();
  // An empty image is refused at the call, not first at EndUpdate.
  EXPECT_FALSE(empty.GammaCorrect(1.2));
  empty.EndUpdate();
}

// Splitting rows across threads must not change a pixel: a taller image, so that every
// thread gets a band.
TEST(ImageProc, ResultsDoNotDependOnTheThreadCount) {
  // 611 rows do not divide evenly among 8 threads (76 each leaves 3 over), so equal bands are
  // impossible.
  TPxBitmap tall(37, 611, px24RGB);
  for (int y = 0; y < tall.Height(); ++y)
    for (int i = 0; i < tall.Width() * 3; ++i) tall.GetScanLine(y)[i] = Byte((i * 31 + y * 17 + i * y) % 256);
  const std::vector<std::function<bool(TPxImageProc&)>> ops = {
      [](TPxImageProc& p) { return p.Sharpen(6, 4); },       [](TPxImageProc& p) { return p.Sharpen(3, 8); },
      [](TPxImageProc& p) {  // with progress the rows go in ten steps
        // Set on the object it is given, so both the one-thread and the eight-thread run take this
        // path.
        p.OnProgress = [](void*, Integer) {};
        return p.Sharpen(9, 4);
      },
      [](TPxImageProc& p) { return p.HSLvar(30, 20, 5); },   [](TPxImageProc& p) { return p.HSLvar(0, -40, 10); },
      [](TPxImageProc& p) { return p.GammaCorrect(1.3); },   [](TPxImageProc& p) { return p.Colorize(40, 50, 1.1); },
      [](TPxImageProc& p) { return p.AdjustBrightnessContrastSaturation(20, 20, 20); },
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    TPxBitmap one = tall, many = tall;
    TPxImageProc p1(&one), p8(&many);
    p1.Threads = 1;
    p8.Threads = 8;
    ASSERT_TRUE(ops[i](p1));
    ASSERT_TRUE(ops[i](p8));
    for (int y = 0; y < tall.Height(); ++y)
      ASSERT_EQ(0, std::memcmp(one.GetScanLine(y), many.GetScanLine(y), size_t(tall.Width()) * 3))
          << "operation " << i << " row " << y;
  }
}

TEST(ImageProc, GammaAgreesWithImageMagick) {
  bwtest::TempDir dir;
  const TPxBitmap source = Fixture();
  ASSERT_TRUE(pxtest::WritePpm(source, dir.file("in.ppm")));
  for (const double gamma : {0.45, 1.7}) {
    const std::string out = dir.file("out.ppm");
    // The other program must end with code 0 before its output is read; otherwise a failed second
    // run could leave the file of the first gamma to be compared.
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " " + dir.file("in.ppm") + " -gamma " + std::to_string(gamma) +
                          " -depth 8 " + out)
                  .exit_code,
              0);
    const TPxBitmap theirs = pxtest::ReadPpm(out);
    TPxBitmap ours = source;
    TPxImageProc proc(&ours);
    ASSERT_TRUE(proc.GammaCorrect(gamma));
    ASSERT_EQ(theirs.Width(), ours.Width());
    for (int y = 0; y < ours.Height(); ++y)
      for (int i = 0; i < ours.Width() * 3; ++i)
        ASSERT_LE(std::abs(ours.GetScanLine(y)[i] - theirs.GetScanLine(y)[i]), 1) << "gamma " << gamma;
  }
}

// Black bodies: red leads below 6500 K, blue above; the neutral point is 6500 K.
TEST(ImageProc, TemperatureWarmsBelowAndCoolsAbove6500) {
  TPxBitmap gray(4, 1, px24RGB);
  gray.Fill(0x808080);
  TPxBitmap warm = gray, cold = gray;
  ASSERT_TRUE(TPxImageProc(&warm).AdjustTemperature(2500));
  ASSERT_TRUE(TPxImageProc(&cold).AdjustTemperature(12000));
  const Byte* w = warm.GetScanLine(0);
  const Byte* c = cold.GetScanLine(0);
  EXPECT_GT(w[2], w[0] + 40);  // red over blue
  EXPECT_GT(c[0], c[2] + 20);  // blue over red
}

// Levels from a sampled grid: the extremes beyond the cut are ignored, the rest is
// stretched to the full range, limited by the slope; a flat picture keeps its level.
TEST(ImageProc, AutoEnhanceStretchesTheLevelsItSamples) {
  struct Case {
    const char* name;
    int lo, hi;         // ramp of the picture
    int outlier;        // a 1-pixel-wide column of this value, -1 none
    // A slope of 20 allows a gain of 2. The ramp 60..190 needs only 255 / 130 = 1.96 and reaches
    // the full range; 100..140 would need about 6.4 and is held to 120 - 40 = 80 and 120 + 40 =
    // 160.
    int slope;
    int want_lo, want_hi;
  } cases[] = {
      {"full stretch", 60, 190, -1, 20, 0, 255},
      {"outliers are cut", 60, 190, 255, 20, 0, 255},
      {"slope limits the gain", 100, 140, -1, 20, 80, 160},  // gain 2 around 120
      {"flat stays", 90, 90, -1, 20, 90, 90},
  };
  for (const auto& c : cases) {
    TPxBitmap img(200, 100, px24RGB);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        // The outlier fills one column of 200, 0.5 % of the pixels, few enough to be cut. The ramp
        // starts at lo for x = 0 and reaches hi exactly at x = 199.
        const int v = x == 77 && c.outlier >= 0 ? c.outlier : c.lo + (c.hi - c.lo) * x / 199;
        Byte* p = img.GetScanLine(y) + 3 * x;
        p[0] = p[1] = p[2] = Byte(v);
      }
    TPxImageProc proc(&img);
    ASSERT_TRUE(proc.AutoImageEnhance1(60, c.slope, 25, 2)) << c.name;
    // The ends of the ramp, away from the outlier column.
    const Byte* row = img.GetScanLine(50);
    EXPECT_NEAR(row[0], c.want_lo, 8) << c.name;
    EXPECT_NEAR(row[3 * 199], c.want_hi, 8) << c.name;
  }
}

TEST(ImageProc, GrayWorldEqualisesTheChannelMeans) {
  TPxBitmap img = Fixture();
  // A blue cast.
  TPxImageProc(&img).IntensityRGBAll(-30, -10, 40);
  ASSERT_TRUE(TPxImageProc(&img).WhiteBalance_GrayWorld());
  double sums[3] = {};
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      for (int c = 0; c < 3; ++c) sums[c] += img.GetScanLine(y)[3 * x + c];
  const double n = double(img.Width()) * img.Height();
  // Clipping at 255 keeps the means a little apart.
  EXPECT_NEAR(sums[0] / n, sums[1] / n, 4);
  EXPECT_NEAR(sums[2] / n, sums[1] / n, 4);
}

// Counter-clockwise quarter turns: the top-right pixel of the original ends at the top left.
TEST(ImageProc, RotateTurnsCounterClockwiseByQuarterTurns) {
  TPxBitmap img(3, 2, px24RGB);
  img.Fill(0);
  // Byte 6 is the blue sample of pixel 2; one marked pixel is enough to tell the turns apart.
  img.GetScanLine(0)[3 * 2] = 200;  // top right
  TPxBitmap left = img, right = img, half = img, odd = img;
  ASSERT_TRUE(TPxImageProc(&left).Rotate(90));
  ASSERT_TRUE(TPxImageProc(&right).Rotate(270));
  ASSERT_TRUE(TPxImageProc(&half).Rotate(-180));
  EXPECT_FALSE(TPxImageProc(&odd).Rotate(45));
  ASSERT_EQ(left.Width(), 2);
  ASSERT_EQ(left.Height(), 3);
  EXPECT_EQ(left.GetScanLine(0)[0], 200);
  // 270 counter-clockwise is 90 clockwise, which takes the top right corner to the bottom right,
  // row 2 and column 1 of the 2 x 3 result.
  EXPECT_EQ(right.GetScanLine(2)[3 * 1], 200);  // bottom right
  EXPECT_EQ(half.GetScanLine(1)[0], 200);       // bottom left
  EXPECT_EQ(odd.Width(), 3);
  EXPECT_EQ(odd.GetScanLine(0)[3 * 2], 200);
}

// A gray container is turned to 24 bits and processed; without an image nothing happens.
TEST(ImageProc, OtherFormatsAreConvertedAndEmptyImagesRefused) {
  TPxBitmap gray(5, 5, px8g);
  gray.Fill(0x404040);
  ASSERT_TRUE(TPxImageProc(&gray).IntensityRGBAll(10, 0, 0));
  // The caller's own bitmap changes its format, so code holding row pointers or a pixel size from
  // before must fetch them again.
  ASSERT_EQ(gray.PixelFormat(), px24RGB);
  EXPECT_EQ(gray.GetScanLine(2)[2], 0x40 + 10);
  EXPECT_EQ(gray.GetScanLine(2)[1], 0x40);
  TPxBitmap empty;
  EXPECT_FALSE(TPxImageProc(&empty).Sharpen(5, 4));
  // A null image pointer is accepted and only makes the operation answer false.
  EXPECT_FALSE(TPxImageProc(nullptr).GammaCorrect(2));
}

// Progress comes from the calling thread, rises, and ends with 100.
TEST(ImageProc, ProgressRisesToOneHundredOnTheCallingThread) {
  TPxBitmap img(64, 300, px24RGB);
  img.Fill(0x336699);
  TPxImageProc proc(&img);
  std::vector<int> reports;
  const auto caller = std::this_thread::get_id();
  bool other_thread = false;
  // The handler runs on the thread that reports; the |= keeps a single call from another thread
  // from being hidden by later ones.
  proc.OnProgress = [&](void*, Integer per) {
    reports.push_back(per);
    other_thread |= std::this_thread::get_id() != caller;
  };
  ASSERT_TRUE(proc.AutoImageEnhance1(60, 20, 25, 2));
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), 0);
  EXPECT_EQ(reports.back(), 100);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_FALSE(other_thread);
}

}  // namespace
