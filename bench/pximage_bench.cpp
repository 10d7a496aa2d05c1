// Speed of the image layer's hot loops: the resampler (with ImageMagick doing the same work
// in the same run for comparison) and the pixel-format conversions. Rates are megapixels of
// source per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_cpu_time.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/resample.h"

namespace {

constexpr int kSrcW = 6000, kSrcH = 4000;  // 24 megapixels
constexpr int kDstW = 1224, kDstH = 816;   // about 1 megapixel, same aspect ratio

void FillPhotoLike(TPxBitmap& bmp) {
  for (int y = 0; y < bmp.Height(); ++y) {
    Byte* p = bmp.GetScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += 3) {
      const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27;
      p[0] = Byte((x / 23 + y / 17) * 5 + noise);
      p[1] = Byte(128 + 100 * std::sin(x * 0.01) + noise);
      p[2] = Byte((x ^ y) + noise);
    }
  }
}

const TPxBitmap& Source24() {
  static TPxBitmap bmp = [] {
    TPxBitmap b(kSrcW, kSrcH, px24RGB);
    FillPhotoLike(b);
    return b;
  }();
  return bmp;
}

void SetRate(benchmark::State& state, double pixels_per_iteration) {
  state.counters["MPix/s"] = benchmark::Counter(pixels_per_iteration * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_ResampleLanczos3_24MP_to_1MP(benchmark::State& state) {
  const TPxBitmap& src = Source24();
  TPxBitmap dst;
  for (auto _ : state) {
    ResampleBitmap(src, dst, kDstW, kDstH, rfLanczos3, int(state.range(0)));
    benchmark::DoNotOptimize(dst.GetScanLine(0));
  }
  SetRate(state, double(kSrcW) * kSrcH);
}
BENCHMARK(BM_ResampleLanczos3_24MP_to_1MP)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// 16-bit samples take the float path.
void BM_ResampleLanczos3_48bit_24MP_to_1MP(benchmark::State& state) {
  static TPxBitmap src = [] {
    TPxBitmap b = Source24();
    b.SetPixelFormat(px48RGB);
    return b;
  }();
  TPxBitmap dst;
  for (auto _ : state) {
    ResampleBitmap(src, dst, kDstW, kDstH, rfLanczos3);
    benchmark::DoNotOptimize(dst.GetScanLine(0));
  }
  SetRate(state, double(kSrcW) * kSrcH);
}
BENCHMARK(BM_ResampleLanczos3_48bit_24MP_to_1MP)->Unit(benchmark::kMillisecond);

void BM_ResampleTriangle_24MP_to_160px(benchmark::State& state) {
  const TPxBitmap& src = Source24();
  TPxBitmap dst;
  for (auto _ : state) {
    ResampleBitmap(src, dst, 160, 107, rfTriangle);
    benchmark::DoNotOptimize(dst.GetScanLine(0));
  }
  SetRate(state, double(kSrcW) * kSrcH);
}
BENCHMARK(BM_ResampleTriangle_24MP_to_160px)->Unit(benchmark::kMillisecond);

// ImageMagick on one thread does the same Lanczos reduction from this file.
std::string BigPpm() {
  static std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "bw_bench_24mp.ppm").string();
    const TPxBitmap& src = Source24();
    std::ofstream out(p, std::ios::binary);
    out << "P6\n" << kSrcW << " " << kSrcH << "\n255\n";
    std::vector<char> row(size_t(kSrcW) * 3);
    for (int y = 0; y < kSrcH; ++y) {
      const Byte* s = src.GetScanLine(y);
      for (int x = 0; x < kSrcW; ++x) {  // the file holds red, green, blue
        row[3 * x] = char(s[3 * x + 2]);
        row[3 * x + 1] = char(s[3 * x + 1]);
        row[3 * x + 2] = char(s[3 * x]);
      }
      out.write(row.data(), std::streamsize(row.size()));
    }
    return p;
  }();
  return path;
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// ImageMagick's CPU time for the reduction alone, on one thread. One process reads the file
// and reduces it kResizes times, writing nothing; a second reads it and takes the same copies
// without reducing them. Their difference per reduction is the resize alone: reading a file of
// 72 MB costs ImageMagick more than the resize and varies too much on a busy machine to be
// subtracted from a single run. Timed by CPU time, so that waiting for a core does not count,
// as our one-thread run above is reported by CPU time too.
void BM_ImageMagickLanczos_24MP_to_1MP(benchmark::State& state) {
  constexpr int kResizes = 3;
  const std::string read = "/usr/bin/convert -limit thread 1 " + BigPpm();
  const std::string size = std::to_string(kDstW) + "x" + std::to_string(kDstH) + "!";
  std::string resized = read, copied = read;
  for (int i = 0; i < kResizes; ++i) {
    resized += " \\( -clone 0 -filter Lanczos -resize " + size + " \\) +delete";
    copied += " \\( -clone 0 \\) +delete";
  }
  resized += " null:";
  copied += " null:";
  for (auto _ : state) {
    const double start = ChildCpuSeconds();
    if (!RunCommand(resized)) {
      state.SkipWithError("ImageMagick failed");
      break;
    }
    const double middle = ChildCpuSeconds();
    if (!RunCommand(copied)) {
      state.SkipWithError("ImageMagick failed");
      break;
    }
    const double end = ChildCpuSeconds();
    state.SetIterationTime(std::max(1e-6, ((middle - start) - (end - middle)) / kResizes));
  }
  SetRate(state, double(kSrcW) * kSrcH);
}
BENCHMARK(BM_ImageMagickLanczos_24MP_to_1MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Row conversions over the whole 24-megapixel image.
void ConvertAll(benchmark::State& state, TPxPixelFormat from, TPxPixelFormat to) {
  TPxBitmap src(kSrcW, kSrcH, px24RGB);
  FillPhotoLike(src);
  if (from != px24RGB) src.SetPixelFormat(from);
  TPxBitmap dst(kSrcW, kSrcH, to);
  TPxRowConverter conv(from, to);
  const auto convert_all = [&] {
    for (int y = 0; y < kSrcH; ++y) conv.Convert(src.GetScanLine(y), dst.GetScanLine(y), kSrcW);
  };
  // The first pass maps the fresh destination's pages into memory; left in the timed loop,
  // the page faults would outweigh the conversion itself.
  convert_all();
  for (auto _ : state) {
    convert_all();
    benchmark::DoNotOptimize(dst.GetScanLine(0));
  }
  SetRate(state, double(kSrcW) * kSrcH);
}

void BM_Convert_24RGB_to_CMYK(benchmark::State& state) { ConvertAll(state, px24RGB, pxCMYK); }
void BM_Convert_CMYK_to_24RGB(benchmark::State& state) { ConvertAll(state, pxCMYK, px24RGB); }
void BM_Convert_24RGB_to_8g(benchmark::State& state) { ConvertAll(state, px24RGB, px8g); }
void BM_Convert_8g_to_24RGB(benchmark::State& state) { ConvertAll(state, px8g, px24RGB); }
BENCHMARK(BM_Convert_24RGB_to_CMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_CMYK_to_24RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_24RGB_to_8g)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_8g_to_24RGB)->Unit(benchmark::kMillisecond);

}  // namespace
