// Writing a 24-megapixel RGB photo as TIFF, uncompressed, LZW with predictor and Deflate,
// with libtiff writing the same page in the same run. Both write to a file in the memory
// file system and start from the container's blue-green-red rows; the strips are the
// same (about 512 KB, one strip for Deflate). Rates are bytes of pixels per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_photo.h"
#include "bench/libtiff_loader.h"
#include "codecs/photo/lzw/lzw_install.h"
#include "codecs/photo/tiff/tiff.h"
#include "platform/pximage/global_settings.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr size_t kRowBytes = size_t(kWidth) * 3;

const TPxBitmap& Photo() {
  static const TPxBitmap photo = [] {
    TPxBitmap b;
    PaintBenchPhoto(b, kWidth, kHeight);
    return b;
  }();
  return photo;
}

std::string OutputFile(const char* name) {
  const std::filesystem::path shm("/dev/shm");
  return ((std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) / name).string();
}

void Ours(benchmark::State& state, TIOTIFFCompression compression) {
  InstallDefaultLzwCoders(PxGlobalSettings());
  TPxBitmap& photo = const_cast<TPxBitmap&>(Photo());
  const std::string path = OutputFile("bw_tiff_writer_bench.tif");
  for (auto _ : state) {
    TPxWideFileStream file(path, fmCreate);
    TPxBufferedWriteStream out(file);
    TIOParamsVals params;
    params.SetTIFF_Compression(compression);
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    if (EncodeTiff(out, false, &photo, params, progress) != 1 || !out.Flush()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes) * kHeight);
  std::filesystem::remove(path);
}

void Libtiff(benchmark::State& state, uint16_t compression, uint16_t predictor, uint32_t rows_per_strip) {
  const LibTiff& lib = LibTiff::Get();
  if (!lib.Loaded()) {
    state.SkipWithError("libtiff not found");
    return;
  }
  const TPxBitmap& photo = Photo();
  const std::string path = OutputFile("bw_tiff_writer_bench_libtiff.tif");
  std::vector<uint8_t> buffer(kRowBytes * rows_per_strip);
  for (auto _ : state) {
    const bool ok = lib.WriteStrips(
        path, {kWidth, kHeight, 3, 8, compression, PHOTOMETRIC_RGB}, rows_per_strip, predictor,
        [&](uint32_t strip) {
          const int first = int(strip * rows_per_strip), last = std::min(kHeight, first + int(rows_per_strip));
          uint8_t* d = buffer.data();
          for (int y = first; y < last; ++y) {
            const Byte* s = photo.GetScanLine(y);
            for (int x = 0; x < kWidth; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
          }
          return LibTiff::Strip{buffer.data(), size_t(last - first) * kRowBytes};
        });
    if (!ok) state.SkipWithError("libtiff write failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes) * kHeight);
  std::filesystem::remove(path);
}

// Our strips: height x row length div 524,288 of them.
constexpr uint32_t kRowsPerStrip = kHeight / (kHeight * ((kRowBytes + 3) & ~size_t(3)) / 524288);

}  // namespace

BENCHMARK_CAPTURE(Ours, none, ioTIFF_UNCOMPRESSED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libtiff, none, COMPRESSION_NONE, 1, kRowsPerStrip)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, lzw_predictor, ioTIFF_LZW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libtiff, lzw_predictor, COMPRESSION_LZW, 2, kRowsPerStrip)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, deflate, ioTIFF_ZIP)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libtiff, deflate, COMPRESSION_ADOBE_DEFLATE, 1, kHeight)->Unit(benchmark::kMillisecond);
