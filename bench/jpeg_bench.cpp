// JPEG decoding of a 24-megapixel photo, full size and at 1/8, against djpeg over the same
// library in the same run. djpeg writes its pixels to /dev/null; ours land in a container
// that is kept between runs, as a viewer's container is between images of one size.
// Both sides are timed by the CPU time they use (ours: this thread's; djpeg: the child
// process's, start-up included), so that on a shared machine the time spent waiting for a
// core, which differs between a running thread and a fresh process, is left out.
// Compare the "MP/s" counters of the matching pairs.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_cpu_time.h"
#include "bench/bench_photo.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "imageio/params/params.h"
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

// Started without a shell, so that only djpeg's own CPU time is counted.
bool RunDjpeg(int denominator) {
  const std::string scale = "1/" + std::to_string(denominator);
  const char* argv[] = {"djpeg", "-scale", scale.c_str(), "-outfile", "/dev/null", PhotoFile().c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Djpeg(benchmark::State& state, int denominator) {
  PhotoFile();
  for (auto _ : state) {
    const double before = ChildCpuSeconds();
    if (!RunDjpeg(denominator)) {
      state.SkipWithError("djpeg failed");
      break;
    }
    state.SetIterationTime(ChildCpuSeconds() - before);
  }
  SetMegapixels(state, denominator);
}

void BM_JpegDecodeFull_Ours(benchmark::State& s) { OurDecode(s, ioJPEG_FULLSIZE, 1); }
void BM_JpegDecodeFull_Djpeg(benchmark::State& s) { Djpeg(s, 1); }
void BM_JpegDecodeEighth_Ours(benchmark::State& s) { OurDecode(s, ioJPEG_EIGHTH, 8); }
void BM_JpegDecodeEighth_Djpeg(benchmark::State& s) { Djpeg(s, 8); }

BENCHMARK(BM_JpegDecodeFull_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_JpegDecodeFull_Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_JpegDecodeEighth_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_JpegDecodeEighth_Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
