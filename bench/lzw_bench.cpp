// Speed of the LZW coders on photo-like data, with libtiff decoding the same TIFF strip in
// the same run for comparison. Rates are bytes of decoded data per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/libtiff_loader.h"
#include "codecs/photo/lzw/lzw.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536, kChannels = 3;
constexpr size_t kRowBytes = size_t(kWidth) * kChannels;

// Smooth gradients with a little noise: LZW strings of realistic length.
const std::vector<Byte>& Pixels() {
  static const std::vector<Byte> pixels = [] {
    std::vector<Byte> p(kRowBytes * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        Byte* px = &p[size_t(y) * kRowBytes + size_t(x) * kChannels];
        // Noise on one pixel in eight: LZW sees runs broken now and then, as in scans.
        const unsigned hash = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u);
        const Byte noise = (hash >> 29) == 0 ? Byte(hash >> 20 & 3) : 0;
        px[0] = Byte((x / 16 + y / 32) * 3 + noise);
        px[1] = Byte(128 + 100 * std::sin(x * 0.004 + y * 0.002));
        px[2] = Byte((x / 64) * 9);
      }
    return p;
  }();
  return pixels;
}

std::vector<Byte> EncodeStrip() {
  TMemoryStream out;
  void* id = nullptr;
  const auto& p = Pixels();
  for (int y = 0; y < kHeight; ++y) TiffLzwEncode(p.data() + size_t(y) * kRowBytes, Integer(kRowBytes), out, id);
  TiffLzwEncode(nullptr, 0, out, id);
  return out.Release();
}

const std::vector<Byte>& Strip() {
  static const std::vector<Byte> strip = EncodeStrip();
  return strip;
}

// The strip as a one-strip RGB TIFF on disk, for libtiff; empty when it cannot be made.
const std::string& StripFile() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "bw_lzw_bench.tif").string();
    const bool ok = LibTiff::Get().Loaded() &&
                    LibTiff::Get().WriteRawStrip(file, {kWidth, kHeight, kChannels, 8, COMPRESSION_LZW, PHOTOMETRIC_RGB},
                                                 Strip());
    return ok ? file : std::string();
  }();
  return path;
}

void BM_TiffLzwEncode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeStrip());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Pixels().size()));
  state.counters["ratio"] = double(Pixels().size()) / double(Strip().size());
}
BENCHMARK(BM_TiffLzwEncode)->Unit(benchmark::kMillisecond);

void BM_TiffLzwDecodeRows(benchmark::State& state) {
  const auto& strip = Strip();
  for (auto _ : state) {
    void* id = nullptr;
    for (int y = 0; y < kHeight; ++y)
      benchmark::DoNotOptimize(TiffLzwDecode(strip.data(), Integer(strip.size()), Integer(kRowBytes), id, 1));
    TiffLzwDecode(nullptr, 0, 0, id, 1);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Pixels().size()));
}
BENCHMARK(BM_TiffLzwDecodeRows)->Unit(benchmark::kMillisecond);

// libtiff reads the strip from the (cached) file and decodes it in one call.
void BM_LibtiffLzwDecodeStrip(benchmark::State& state) {
  const LibTiff& lib = LibTiff::Get();
  if (!lib.Loaded() || StripFile().empty()) {
    state.SkipWithError("libtiff.so.6 not found");
    return;
  }
  std::vector<uint8_t> out;
  for (auto _ : state) {
    if (lib.DecodeFirstStrip(StripFile(), out) != int64_t(Pixels().size())) {
      state.SkipWithError("libtiff could not decode the strip");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Pixels().size()));
}
BENCHMARK(BM_LibtiffLzwDecodeStrip)->Unit(benchmark::kMillisecond);

// GIF: one byte per pixel, 64 colours.
const std::vector<Byte>& Indexes() {
  static const std::vector<Byte> idx = [] {
    std::vector<Byte> v(size_t(kWidth) * kHeight);
    const auto& p = Pixels();
    for (size_t i = 0; i < v.size(); ++i) v[i] = Byte((p[i * 3] >> 6) | ((p[i * 3 + 1] >> 6) << 2) | ((p[i * 3 + 2] >> 6) << 4));
    return v;
  }();
  return idx;
}

void BM_GifLzwEncode(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryStream out;
    GifLzwEncode(out, kHeight, kWidth, false, Indexes().data(), 6);
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Indexes().size()));
}
BENCHMARK(BM_GifLzwEncode)->Unit(benchmark::kMillisecond);

void BM_GifLzwDecode(benchmark::State& state) {
  TMemoryStream coded;
  GifLzwEncode(coded, kHeight, kWidth, false, Indexes().data(), 6);
  std::vector<Byte> out(Indexes().size());
  for (auto _ : state) {
    TPxMemStream in(coded.Memory(), coded.Size());
    GifLzwDecode(in, kHeight, kWidth, false, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Indexes().size()));
}
BENCHMARK(BM_GifLzwDecode)->Unit(benchmark::kMillisecond);

}  // namespace
