// The live preview's cost on one repaint: every adjustment of the viewer off its neutral
// value, applied as the render engine and the save threads apply them, on a full-HD and a 4K
// frame, on one thread and across 8 (the budget of a repaint is 16 ms).
#include <benchmark/benchmark.h>

#include "app/renderadjustments.h"
#include "bench/bench_photo.h"
#include "bench/bench_proc.h"

namespace {

void BM_Preview_AllSeven(benchmark::State& state) {
  const TPxBitmap& source = BenchPhoto(int(state.range(0)), int(state.range(0)) * 9 / 16);
  TRenderOptions options;
  options.Gamma = 1.3;
  options.Brightness = 15;
  options.Contrast = 20;
  options.RChannel = 10;
  options.GChannel = -5;
  options.BChannel = 20;
  options.Temperature = 5000;
  options.Tint = 30;
  options.Saturation = 25;
  options.Luminance = 5;
  options.Sharpness = 4;
  TimeOnFreshCopies(state, source, int(state.range(1)), [&](TPxImageProc& proc) { ApplyAdjustments(proc, options); });
}
BENCHMARK(BM_Preview_AllSeven)
    ->Args({1920, 1})
    ->Args({1920, 8})
    ->Args({3840, 1})
    ->Args({3840, 8})
    ->ArgNames({"width", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
