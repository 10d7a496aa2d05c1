// JPEG decoding of a 24-megapixel photo, full size and at 1/8, into a container kept
// between runs, as a viewer's container is between images of one size; timed by this
// thread's CPU time. Comparisons with the reference decoder run ours and the peer in turn:
// tools/vs_library.cpp (the library's own loop, in one process) and tools/open_image.cpp
// (one whole process against djpeg's).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_cpu_time.h"
#include "bench/bench_photo.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

void Paint(TPxBitmap& bitmap) { PaintBenchPhoto(bitmap, kWidth, kHeight); }

const std::string& PhotoFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / ("bw-jpeg-bench-" + std::to_string(::getpid()) + ".jpg")).string();
    TPxBitmap bitmap;
    Paint(bitmap);
    TIOParamsVals params;
    params.SetJPEG_Quality(90);
    TPxWideFileStream out(p, fmCreate);
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    EncodeJpeg(out, bitmap, params, progress);
    std::atexit([] { std::filesystem::remove(PhotoFile()); });
    return p;
  }();
  return path;
}

void SetMegapixels(benchmark::State& state, int scale) {
  const double pixels = double(kWidth / scale) * double(kHeight / scale);
  state.counters["MP/s"] = benchmark::Counter(pixels / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void OurDecode(benchmark::State& state, TIOJPEGScale scale, int denominator) {
  const std::string& file = PhotoFile();
  // Kept across the benchmark's own repeated calls too: otherwise the first iteration of
  // every call pays for touching 72 MB of fresh pages, which the mean then carries.
  static TPxBitmap kept[2];
  TPxBitmap& bitmap = kept[denominator == 1 ? 0 : 1];
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    TPxWideFileStream in(file, fmOpenRead | fmShareDenyWrite);
    TPxBufferedReadStream buffered(in, 65536);
    TIOParamsVals params;
    params.SetJPEG_Scale(scale);
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    const Integer rows = DecodeJpeg(buffered, bitmap, params, progress);
    if (abort.load() || rows != kHeight / denominator) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bitmap.Bits());
    state.SetIterationTime(ThreadCpuSeconds() - start);
  }
  SetMegapixels(state, denominator);
}

void BM_JpegDecodeFull_Ours(benchmark::State& s) { OurDecode(s, ioJPEG_FULLSIZE, 1); }
void BM_JpegDecodeEighth_Ours(benchmark::State& s) { OurDecode(s, ioJPEG_EIGHTH, 8); }

BENCHMARK(BM_JpegDecodeFull_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_JpegDecodeEighth_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
