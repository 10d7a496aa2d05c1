// The image operations of the live preview, each beside its nearest ImageMagick operator on
// the same full-HD and 4K frames in the same run (-gamma, -brightness-contrast, -modulate,
// -sharpen). Both sides are timed by the CPU time they use on one thread, so that the
// comparison holds on a machine busy with other work; ImageMagick's own start-up, reading of
// its memory-mapped pixel cache and writing nowhere is its "Nothing" run, to subtract. Ours
// also runs across 8 threads (wall time): the preview's budget is one repaint.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_cpu_time.h"
#include "bench/bench_photo.h"
#include "bench/bench_proc.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"

namespace {

struct TSize {
  int w, h;
};
const TSize kSizes[] = {{1920, 1080}, {3840, 2160}};

const TPxBitmap& Frame(int size_index) { return BenchPhoto(kSizes[size_index].w, kSizes[size_index].h); }

void RunOurs(benchmark::State& state, const std::function<void(TPxImageProc&)>& op) {
  TimeOnFreshCopies(state, Frame(int(state.range(0))), int(state.range(1)), op);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int size : {0, 1})
    for (int threads : {1, 8}) b->Args({size, threads});
  b->ArgNames({"size", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_Ours_Gamma(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.GammaCorrect(1.4); }); }
void BM_Ours_BrightnessContrast(benchmark::State& state) {
  RunOurs(state, [](TPxImageProc& p) { p.AdjustBrightnessContrastSaturation(20, 20, 0); });
}
void BM_Ours_HSL(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.HSLvar(0, 30, 10); }); }
void BM_Ours_Sharpen(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.Sharpen(5, 4); }); }
void BM_Ours_Temperature(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.AdjustTemperature(5000); }); }
void BM_Ours_Tint(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.AdjustTint(30); }); }
void BM_Ours_Channels(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.IntensityRGBAll(10, -5, 20); }); }
BENCHMARK(BM_Ours_Gamma)->Apply(Sizes);
BENCHMARK(BM_Ours_BrightnessContrast)->Apply(Sizes);
BENCHMARK(BM_Ours_HSL)->Apply(Sizes);
BENCHMARK(BM_Ours_Sharpen)->Apply(Sizes);
BENCHMARK(BM_Ours_Temperature)->Apply(Sizes);
BENCHMARK(BM_Ours_Tint)->Apply(Sizes);
BENCHMARK(BM_Ours_Channels)->Apply(Sizes);

// The frame as ImageMagick's own pixel cache, made once per size.
std::string CacheFile(int size_index) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string base = (dir / ("bw_bench_proc_photo_" + std::to_string(size_index))).string();
  if (!std::filesystem::exists(base + ".mpc")) {
    const TPxBitmap& f = Frame(size_index);
    {
      std::ofstream out(base + ".ppm", std::ios::binary);
      out << "P6\n" << f.Width() << " " << f.Height() << "\n255\n";
      std::vector<char> row(size_t(f.Width()) * 3);
      for (int y = 0; y < f.Height(); ++y) {
        const Byte* s = f.GetScanLine(y);
        for (int x = 0; x < f.Width(); ++x) {  // the file holds red, green, blue
          row[3 * x] = char(s[3 * x + 2]);
          row[3 * x + 1] = char(s[3 * x + 1]);
          row[3 * x + 2] = char(s[3 * x]);
        }
        out.write(row.data(), std::streamsize(row.size()));
      }
    }
    if (std::system(("/usr/bin/convert " + base + ".ppm " + base + ".mpc").c_str()) != 0) return {};
  }
  return base + ".mpc";
}

void RunImageMagick(benchmark::State& state, const std::string& operation) {
  const std::string in = CacheFile(int(state.range(0)));
  const std::string command = "/usr/bin/convert -limit thread 1 " + in + " " + operation + " null:";
  for (auto _ : state) {
    const double before = ChildCpuSeconds();
    if (in.empty() || std::system(command.c_str()) != 0) {
      state.SkipWithError("ImageMagick failed");
      break;
    }
    state.SetIterationTime(ChildCpuSeconds() - before);
  }
}

void ImageMagickSizes(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->ArgName("size")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}
void BM_ImageMagick_Nothing(benchmark::State& state) { RunImageMagick(state, ""); }
void BM_ImageMagick_Gamma(benchmark::State& state) { RunImageMagick(state, "-gamma 1.4"); }
void BM_ImageMagick_BrightnessContrast(benchmark::State& state) { RunImageMagick(state, "-brightness-contrast 20x20"); }
void BM_ImageMagick_Modulate(benchmark::State& state) { RunImageMagick(state, "-modulate 110,130"); }
void BM_ImageMagick_Sharpen(benchmark::State& state) { RunImageMagick(state, "-sharpen 0x1"); }
BENCHMARK(BM_ImageMagick_Nothing)->Apply(ImageMagickSizes);
BENCHMARK(BM_ImageMagick_Gamma)->Apply(ImageMagickSizes);
BENCHMARK(BM_ImageMagick_BrightnessContrast)->Apply(ImageMagickSizes);
BENCHMARK(BM_ImageMagick_Modulate)->Apply(ImageMagickSizes);
BENCHMARK(BM_ImageMagick_Sharpen)->Apply(ImageMagickSizes);

}  // namespace
