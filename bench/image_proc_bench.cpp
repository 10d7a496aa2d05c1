// The live preview's cost: the seven adjustments together on a full-HD and a 4K frame (the
// budget of one repaint is 16 ms), on one thread and across rows on several; and the four
// operations that ImageMagick also has, each against its ImageMagick operator on the same
// image in the same run. ImageMagick reads a memory-mapped pixel cache and writes nowhere;
// the same command without the operator runs too, so its start-up can be subtracted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"

namespace {

struct TSize {
  int w, h;
};
const TSize kSizes[] = {{1920, 1080}, {3840, 2160}};

const TPxBitmap& Frame(int size_index) {
  static std::map<int, TPxBitmap> frames;
  auto it = frames.find(size_index);
  if (it != frames.end()) return it->second;
  const TSize s = kSizes[size_index];
  TPxBitmap b(s.w, s.h, px24RGB);
  for (int y = 0; y < s.h; ++y) {
    Byte* p = b.GetScanLine(y);
    for (int x = 0; x < s.w; ++x, p += 3) {
      const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27;
      p[0] = Byte(x * 255 / s.w + noise);
      p[1] = Byte(y * 255 / s.h + noise);
      p[2] = Byte((x ^ y) + noise);
    }
  }
  return frames.emplace(size_index, std::move(b)).first->second;
}

// What a viewer user sets with every slider off its neutral value.
void AllSeven(TPxImageProc& p) {
  p.GammaCorrect(1.3);
  p.AdjustBrightnessContrastSaturation(15, 20, 0);
  p.IntensityRGBAll(10, -5, 20);
  p.AdjustTemperature(5000);
  p.AdjustTint(30);
  p.HSLvar(0, 25, 5);
  p.Sharpen(4, 4);
}

void RunOurs(benchmark::State& state, const std::function<void(TPxImageProc&)>& op) {
  const TPxBitmap& source = Frame(int(state.range(0)));
  TPxBitmap work = source;
  TPxImageProc proc(&work);
  proc.Threads = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    work = source;
    state.ResumeTiming();
    op(proc);
    benchmark::DoNotOptimize(work.GetScanLine(0));
  }
  state.counters["ms/frame"] = benchmark::Counter(double(state.iterations()) * 1e-3,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int size : {0, 1})
    for (int threads : {1, 8}) b->Args({size, threads});
  b->ArgNames({"size", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_Preview_AllSeven(benchmark::State& state) { RunOurs(state, AllSeven); }
BENCHMARK(BM_Preview_AllSeven)->Apply(Sizes);

void BM_Ours_Gamma(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.GammaCorrect(1.4); }); }
void BM_Ours_BrightnessContrast(benchmark::State& state) {
  RunOurs(state, [](TPxImageProc& p) { p.AdjustBrightnessContrastSaturation(20, 20, 0); });
}
void BM_Ours_HSL(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.HSLvar(0, 30, 10); }); }
void BM_Ours_Sharpen(benchmark::State& state) { RunOurs(state, [](TPxImageProc& p) { p.Sharpen(5, 4); }); }
BENCHMARK(BM_Ours_Gamma)->Apply(Sizes);
BENCHMARK(BM_Ours_BrightnessContrast)->Apply(Sizes);
BENCHMARK(BM_Ours_HSL)->Apply(Sizes);
BENCHMARK(BM_Ours_Sharpen)->Apply(Sizes);

// The frame as ImageMagick's own pixel cache, made once per size.
std::string CacheFile(int size_index) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string base = (dir / ("bw_bench_proc_" + std::to_string(size_index))).string();
  if (!std::filesystem::exists(base + ".mpc")) {
    const TPxBitmap& f = Frame(size_index);
    {
      std::ofstream out(base + ".ppm", std::ios::binary);
      out << "P6\n" << f.Width() << " " << f.Height() << "\n255\n";
      std::vector<char> row(size_t(f.Width()) * 3);
      for (int y = 0; y < f.Height(); ++y) {
        const Byte* s = f.GetScanLine(y);
        for (int x = 0; x < f.Width(); ++x) {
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
  const std::string command =
      "/usr/bin/convert -limit thread " + std::to_string(state.range(1)) + " " + in + " " + operation + " null:";
  for (auto _ : state) {
    if (in.empty() || std::system(command.c_str()) != 0) {
      state.SkipWithError("ImageMagick failed");
      break;
    }
  }
}

void BM_ImageMagick_Nothing(benchmark::State& state) { RunImageMagick(state, ""); }
void BM_ImageMagick_Gamma(benchmark::State& state) { RunImageMagick(state, "-gamma 1.4"); }
void BM_ImageMagick_BrightnessContrast(benchmark::State& state) { RunImageMagick(state, "-brightness-contrast 20x20"); }
void BM_ImageMagick_Modulate(benchmark::State& state) { RunImageMagick(state, "-modulate 110,130"); }
void BM_ImageMagick_Sharpen(benchmark::State& state) { RunImageMagick(state, "-sharpen 0x1"); }
void ImageMagickSizes(benchmark::internal::Benchmark* b) { Sizes(b); b->Iterations(5); }
BENCHMARK(BM_ImageMagick_Nothing)->Apply(ImageMagickSizes);
BENCHMARK(BM_ImageMagick_Gamma)->Apply(ImageMagickSizes);
BENCHMARK(BM_ImageMagick_BrightnessContrast)->Apply(ImageMagickSizes);
BENCHMARK(BM_ImageMagick_Modulate)->Apply(ImageMagickSizes);
BENCHMARK(BM_ImageMagick_Sharpen)->Apply(ImageMagickSizes);

}  // namespace
