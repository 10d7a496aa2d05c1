// Matching a picture's channels to a small reference of the same scene: a picture developed
// too dark and with a colour cast comes out with the reference's colours, in 8 and 16 bits,
// with and without a black frame around the reference; tones keep their order; what cannot
// be matched is left as it is.
#include "platform/pximage/channel_match.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/pximage/bitmap.h"

namespace {

// The scene, red, green and blue in 0..1 at (u, v) in 0..1: smooth ramps and a bright patch.
std::array<double, 3> Scene(double u, double v) {
  const double patch = (u > 0.6 && u < 0.8 && v > 0.2 && v < 0.5) ? 0.35 : 0.0;
  return {std::min(1.0, 0.15 + 0.6 * u + patch), std::min(1.0, 0.25 + 0.5 * v * u + patch),
          std::min(1.0, 0.1 + 0.4 * (1 - u) * v + patch)};
}

// The reference: the scene rendered right in 8 bits, optionally inside black bars.
TPxBitmap Reference(bool framed) {
  const int w = 48, h = 36, bar = framed ? 5 : 0;
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y) {
    Byte* p = b.GetScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      if (y < bar || y >= h - bar) {
        p[0] = p[1] = p[2] = Byte(x % 3);  // a bar, with the noise of a JPEG's black
        continue;
      }
      const auto c = Scene((x + 0.5) / w, (y - bar + 0.5) / (h - 2 * bar));
      for (int i = 0; i < 3; ++i) p[2 - i] = Byte(std::lround(c[size_t(i)] * 255));
    }
  }
  return b;
}

// The same scene developed too dark, each channel by its own factor and a gamma of its own.
TPxBitmap Developed(TPxPixelFormat format) {
  const int w = 150, h = 100;
  const double factor[3] = {0.3, 0.45, 0.2}, gamma[3] = {1.3, 1.0, 0.8};
  const bool wide = format == px48RGB;
  const double top = wide ? 65535 : 255;
  TPxBitmap b(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto c = Scene((x + 0.5) / w, (y + 0.5) / h);
      for (int i = 0; i < 3; ++i) {
        const double v = std::round(factor[i] * std::pow(c[size_t(i)], gamma[i]) * top);
        if (wide) reinterpret_cast<Word*>(b.GetScanLine(y))[3 * x + i] = Word(v);
        else b.GetScanLine(y)[3 * x + 2 - i] = Byte(v);
      }
    }
  return b;
}

// Channel values of pixel (x, y) as red, green, blue on the scale 0..255.
std::array<double, 3> At(const TPxBitmap& b, int x, int y) {
  if (b.PixelFormat() == px48RGB) {
    const Word* p = reinterpret_cast<const Word*>(b.GetScanLine(y)) + 3 * x;
    return {p[0] / 257.0, p[1] / 257.0, p[2] / 257.0};
  }
  const Byte* p = b.GetScanLine(y) + 3 * x;
  return {double(p[2]), double(p[1]), double(p[0])};
}

std::array<double, 3> Means(const TPxBitmap& b, int bar = 0) {
  std::array<double, 3> sum{};
  for (int y = bar; y < b.Height() - bar; ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const auto v = At(b, x, y);
      for (size_t i = 0; i < 3; ++i) sum[i] += v[i];
    }
  for (double& s : sum) s /= double(b.Width()) * (b.Height() - 2 * bar);
  return sum;
}

TEST(ChannelMatch, ADarkPictureTakesTheReferencesChannelMeans) {
  struct TCase {
    const char* what;
    TPxPixelFormat format;
    bool framed;
  };
  const TCase cases[] = {
      {"24-bit", px24RGB, false},
      {"48-bit", px48RGB, false},
      {"24-bit, reference in black bars", px24RGB, true},
      {"48-bit, reference in black bars", px48RGB, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TPxBitmap reference = Reference(c.framed);
    const auto want = Means(reference, c.framed ? 5 : 0);
    TPxBitmap picture = Developed(c.format);
    const auto before = Means(picture);
    ASSERT_TRUE(PxMatchChannelsTo(picture, reference));
    EXPECT_EQ(picture.PixelFormat(), c.format);
    const auto after = Means(picture);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE("channel " + std::to_string(i));
      EXPECT_GT(want[i] - before[i], 20) << "the fixture starts far from the reference";
      EXPECT_NEAR(after[i], want[i], 3.0);
    }
    // Pixel by pixel too, not only on the whole: the samples land near the scene's own.
    double total = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const auto got = At(picture, x, y);
        const auto truth = Scene((x + 0.5) / picture.Width(), (y + 0.5) / picture.Height());
        for (size_t i = 0; i < 3; ++i) total += std::abs(got[i] - truth[i] * 255);
      }
    EXPECT_LT(total / (3.0 * picture.Width() * picture.Height()), 2.0) << "mean difference to the scene, in levels of 255";
  }
}

// Darker stays darker in every channel: a rising ramp still rises after the match.
TEST(ChannelMatch, KeepsTheOrderOfTones) {
  for (TPxPixelFormat format : {px24RGB, px48RGB}) {
    SCOPED_TRACE(format == px48RGB ? "48-bit" : "24-bit");
    TPxBitmap picture = Developed(format);
    const TPxBitmap before = picture;
    ASSERT_TRUE(PxMatchChannelsTo(picture, Reference(false)));
    for (int y = 0; y < picture.Height(); y += 7)
      for (int x = 1; x < picture.Width(); ++x) {
        const auto a0 = At(before, x - 1, y), a1 = At(before, x, y);
        const auto b0 = At(picture, x - 1, y), b1 = At(picture, x, y);
        for (size_t i = 0; i < 3; ++i)
          if (a0[i] < a1[i]) {
            ASSERT_LE(b0[i], b1[i]) << "x " << x << " y " << y << " channel " << i;
          }
      }
  }
}

TEST(ChannelMatch, WhatCannotBeMatchedIsLeftAsItIs) {
  struct TCase {
    const char* what;
    TPxPixelFormat format;
    int reference;  // 0 empty, 1 all black, 2 the scene
  };
  const TCase cases[] = {
      {"no reference", px24RGB, 0},
      {"a reference that is all frame", px48RGB, 1},
      {"a gray picture", px8g, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TPxBitmap reference;
    if (c.reference == 1) {
      reference.Allocate(20, 10, px24RGB);
      reference.Fill(RGBToColor(0, 0, 0));
    } else if (c.reference == 2) {
      reference = Reference(false);
    }
    TPxBitmap picture = c.format == px8g ? TPxBitmap(30, 20, px8g) : Developed(c.format);
    if (c.format == px8g)
      for (int y = 0; y < picture.Height(); ++y) std::memset(picture.GetScanLine(y), 40 + y, size_t(picture.Width()));
    const TPxBitmap before = picture;
    EXPECT_FALSE(PxMatchChannelsTo(picture, reference));
    ASSERT_EQ(picture.PixelFormat(), before.PixelFormat());
    for (int y = 0; y < picture.Height(); ++y)
      ASSERT_EQ(std::memcmp(picture.GetScanLine(y), before.GetScanLine(y), size_t(picture.RowLen())), 0) << "row " << y;
  }
}

}  // namespace
