// Whole-image operations of the image container on a 24-megapixel photo-like image: the
// palette reduction that saving to a palette format runs, and the quarter turn that
// loading a camera JPEG with an orientation tag runs. Rates are megapixels per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/orientation.h"
#include "platform/pximage/quantizer.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const TPxBitmap& Photo() {
  static const TPxBitmap photo = [] {
    TPxBitmap b(kW, kH, px24RGB);
    for (int y = 0; y < kH; ++y) {
      Byte* p = b.GetScanLine(y);
      for (int x = 0; x < kW; ++x, p += 3) {
        const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 28;
        p[0] = Byte(255.0 * x / kW + noise);
        p[1] = Byte(128 + 100 * std::sin(x * 0.002 + y * 0.003) + noise);
        p[2] = Byte(255.0 * y / kH + noise);
      }
    }
    return b;
  }();
  return photo;
}

void SetRate(benchmark::State& state) {
  state.counters["MPix/s"] = benchmark::Counter(double(kW) * kH * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_QuantizeTo256Colours_24MP(benchmark::State& state) {
  const TPxBitmap& photo = Photo();
  for (auto _ : state) {
    TPxBitmap b(photo);
    b.SetPixelFormat(px8p);
    benchmark::DoNotOptimize(b.GetScanLine(0));
  }
  SetRate(state);
}
BENCHMARK(BM_QuantizeTo256Colours_24MP)->Unit(benchmark::kMillisecond);

// A drawing-like image of 200 colours changing every few pixels: the exact-palette path.
void BM_QuantizeFewColours_24MP(benchmark::State& state) {
  TPxBitmap drawing(kW, kH, px24RGB);
  for (int y = 0; y < kH; ++y) {
    Byte* p = drawing.GetScanLine(y);
    for (int x = 0; x < kW; ++x, p += 3) {
      const unsigned c = (unsigned(x / 3) * 7 + unsigned(y / 5) * 13) % 200;
      p[0] = Byte(c);
      p[1] = Byte(c * 3);
      p[2] = Byte(255 - c);
    }
  }
  for (auto _ : state) {
    TPxBitmap b(drawing);
    b.SetPixelFormat(px8p);
    benchmark::DoNotOptimize(b.GetScanLine(0));
  }
  SetRate(state);
}
BENCHMARK(BM_QuantizeFewColours_24MP)->Unit(benchmark::kMillisecond);

void BM_TurnOrientation6_24MP(benchmark::State& state) {
  const TPxBitmap& photo = Photo();
  for (auto _ : state) {
    TPxBitmap b(photo);
    PxApplyExifOrientation(b, 6);
    benchmark::DoNotOptimize(b.GetScanLine(0));
  }
  SetRate(state);
}
BENCHMARK(BM_TurnOrientation6_24MP)->Unit(benchmark::kMillisecond);

void BM_CopyOnly_24MP(benchmark::State& state) {
  const TPxBitmap& photo = Photo();
  for (auto _ : state) {
    TPxBitmap b(photo);
    benchmark::DoNotOptimize(b.GetScanLine(0));
  }
  SetRate(state);
}
BENCHMARK(BM_CopyOnly_24MP)->Unit(benchmark::kMillisecond);

}  // namespace
