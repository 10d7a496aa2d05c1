// Bitmap decoding of a 24-megapixel photo stored as 24-bit rows and of a 24-megapixel
// palette picture stored as RLE8, against ImageMagick's "convert x.bmp ppm:-" in the same
// run. ImageMagick's output goes to /dev/null; ours lands in a container kept between runs,
// as a viewer's container is between images of one size. Compare the "MP/s" counters of
// the matching pairs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_photo.h"
#include "codecs/more/bmp/bmp.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

void PaintPhoto(TPxBitmap& bitmap) { PaintBenchPhoto(bitmap, kWidth, kHeight); }

// A drawing-like palette picture: flat areas that run-length coding packs, crossed by
// dithered bands that it stores as literals.
void PaintDrawing(TPxBitmap& bitmap) {
  bitmap.Allocate(kWidth, kHeight, px8p);
  for (int i = 0; i < 256; ++i) bitmap.SetPalette(i, TRGB{Byte(i), Byte(255 - i), Byte(i * 7)});
  bitmap.SetPaletteUsed(256);
  for (int y = 0; y < kHeight; ++y) {
    Byte* row = bitmap.GetScanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      const bool band = (y / 50) % 4 == 0;
      row[x] = band ? Byte((x ^ y) & 255) : Byte((x / 150 + y / 120) * 13 & 255);
    }
  }
}

std::string WriteFile(const char* name, void (*paint)(TPxBitmap&), int bits_per_sample, int samples,
                      TIOBMPCompression compression) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bw-bmp-bench-" + std::to_string(::getpid()) + name)).string();
  TPxBitmap bitmap;
  paint(bitmap);
  TIOParamsVals params;
  params.SetBitsPerSample(bits_per_sample);
  params.SetSamplesPerPixel(samples);
  params.SetBMP_Compression(compression);
  TPxWideFileStream out(path, fmCreate);
  TPxBufferedWriteStream buffered(out);
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  EncodeBmp(buffered, bitmap, params, progress, false);
  buffered.Flush();
  return path;
}

const std::string& PhotoFile() {
  static const std::string path = [] {
    const std::string p = WriteFile("-24.bmp", PaintPhoto, 8, 3, ioBMP_UNCOMPRESSED);
    std::atexit([] { std::filesystem::remove(PhotoFile()); });
    return p;
  }();
  return path;
}

const std::string& DrawingFile() {
  static const std::string path = [] {
    const std::string p = WriteFile("-rle8.bmp", PaintDrawing, 8, 1, ioBMP_RLE);
    std::atexit([] { std::filesystem::remove(DrawingFile()); });
    return p;
  }();
  return path;
}

void SetMegapixels(benchmark::State& state) {
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The file opened and read through the buffered stream, as the I/O object reads it.
void OurDecode(benchmark::State& state, const std::string& file) {
  TPxBitmap bitmap;
  for (auto _ : state) {
    TPxWideFileStream in(file, fmOpenRead | fmShareDenyWrite);
    TPxBufferedReadStream buffered(in);
    TIOParamsVals params;
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    std::unique_ptr<TPxMask> mask;
    DecodeBmp(buffered, bitmap, params, progress, mask);
    if (abort.load() || bitmap.Height() != kHeight) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  SetMegapixels(state);
}

void Magick(benchmark::State& state, const std::string& file) {
  const std::string command = "/usr/bin/convert '" + file + "' ppm:- > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
  SetMegapixels(state);
}

void BM_Bmp24Decode_Ours(benchmark::State& s) { OurDecode(s, PhotoFile()); }
void BM_Bmp24Decode_Magick(benchmark::State& s) { Magick(s, PhotoFile()); }
void BM_BmpRle8Decode_Ours(benchmark::State& s) { OurDecode(s, DrawingFile()); }
void BM_BmpRle8Decode_Magick(benchmark::State& s) { Magick(s, DrawingFile()); }

BENCHMARK(BM_Bmp24Decode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Bmp24Decode_Magick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BmpRle8Decode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BmpRle8Decode_Magick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
