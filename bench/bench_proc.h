// Timing an image operation that changes its picture: every iteration starts from a fresh,
// untimed copy of the source.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"

inline void TimeOnFreshCopies(benchmark::State& state, const TPxBitmap& source, int threads,
                              const std::function<void(TPxImageProc&)>& op) {
  TPxBitmap work = source;
  for (auto _ : state) {
    state.PauseTiming();
    work = source;
    state.ResumeTiming();
    TPxImageProc proc(&work);
    proc.Threads = threads;
    op(proc);
    benchmark::DoNotOptimize(work.GetScanLine(0));
  }
}
