// Speed of the TIFF reader on a 24-megapixel RGB photo stored uncompressed, as LZW with
// the horizontal predictor, as Deflate and as PackBits, and on an A4 Group 4 fax page at
// 300 DPI; libtiff reads the same files in the same run (TIFFReadEncodedStrip of every
// strip, then the same turn into the container's blue-green-red rows).
//
// Both open the file and read it from the page cache in every run: ours through the 8 KB
// buffered file stream of the I/O object, libtiff with reads instead of its default mapping.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_photo.h"
#include "bench/libtiff_loader.h"
#include "codecs/photo/lzw/lzw_install.h"
#include "codecs/photo/tiff/tiff.h"
#include "codecs/photo/tiff/tiff_layouts.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"

namespace {

constexpr uint32_t kWidth = 6000, kHeight = 4000;  // 24 MP
constexpr uint32_t kRowsPerStrip = 16;
constexpr uint32_t kFaxWidth = 2480, kFaxHeight = 3508;  // A4 at 300 DPI

// The shared bench photo, as the red, green, blue rows a TIFF stores.
const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> pixels = [] {
    TPxBitmap photo;
    PaintBenchPhoto(photo, int(kWidth), int(kHeight));
    std::vector<uint8_t> p(size_t(kWidth) * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
      const Byte* row = photo.GetScanLine(int(y));
      for (uint32_t x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) p[(size_t(y) * kWidth + x) * 3 + size_t(c)] = row[3 * x + 2 - size_t(c)];
    }
    return p;
  }();
  return pixels;
}

// Lines of text-like strokes between white margins, 1 for black.
const std::vector<uint8_t>& FaxPage() {
  static const std::vector<uint8_t> rows = [] {
    const size_t row_bytes = (kFaxWidth + 7) / 8;
    std::vector<uint8_t> page(row_bytes * kFaxHeight, 0);
    for (uint32_t y = 150; y < kFaxHeight - 150; ++y) {
      if ((y / 40) % 2 == 1) continue;
      for (uint32_t glyph = 0; glyph < 130; ++glyph) {
        const uint32_t x0 = 150 + glyph * 17;
        const uint32_t h = glyph * 2654435761u ^ (y / 40) * 40503u;
        for (int stroke = 0; stroke < 3; ++stroke) {
          const uint32_t x = x0 + ((h >> (stroke * 4)) & 7) + (y % 40) / 10;
          for (uint32_t k = 0; k < 3; ++k) page[y * row_bytes + (x + k) / 8] |= uint8_t(0x80 >> ((x + k) % 8));
        }
      }
    }
    return page;
  }();
  return rows;
}

struct Kind {
  const char* name;
  uint16_t compression, predictor;
  bool fax;
};

const Kind kKinds[] = {
    {"none", COMPRESSION_NONE, 1, false},
    {"lzw_predictor", COMPRESSION_LZW, 2, false},
    {"deflate", COMPRESSION_ADOBE_DEFLATE, 1, false},
    {"packbits", COMPRESSION_PACKBITS, 1, false},
    {"g4_a4_page", COMPRESSION_CCITTFAX4, 1, true},
};

// The file of a kind, written once by libtiff; empty when libtiff is missing.
const std::string& FileOf(const Kind& kind) {
  static std::map<std::string, std::string> files;
  auto it = files.find(kind.name);
  if (it != files.end()) return it->second;
  const std::string path = (std::filesystem::temp_directory_path() / (std::string("bw_tiff_bench_") + kind.name + ".tif")).string();
  const LibTiff& lib = LibTiff::Get();
  bool ok = lib.Loaded();
  if (ok && kind.fax)
    ok = lib.WriteImage(path, {kFaxWidth, kFaxHeight, 1, 1, kind.compression, PHOTOMETRIC_MINISWHITE}, kFaxHeight, 1,
                        FaxPage());
  else if (ok)
    ok = lib.WriteImage(path, {kWidth, kHeight, 3, 8, kind.compression, PHOTOMETRIC_RGB}, kRowsPerStrip, kind.predictor,
                        Photo());
  return files[kind.name] = ok ? path : std::string();
}

void SetRate(benchmark::State& state, const Kind& kind) {
  const double pixels = kind.fax ? double(kFaxWidth) * kFaxHeight : double(kWidth) * kHeight;
  state.counters["pixels_per_second"] = benchmark::Counter(double(state.iterations()) * pixels, benchmark::Counter::kIsRate);
}

// The container both sides decode into, made and touched before the timing: the first
// page faults of a fresh 72 MB container cost more than decoding some of the pages.
void Prefault(TPxBitmap& bitmap, const Kind& kind) {
  if (kind.fax) bitmap.Allocate(int(kFaxWidth), int(kFaxHeight), px1g);
  else bitmap.Allocate(int(kWidth), int(kHeight), px24RGB);
  bitmap.Fill(0);
}

// Whether the container holds the picture the file was written from.
bool SameAsSource(const TPxBitmap& bitmap, const Kind& kind) {
  if (kind.fax) {
    const size_t row_bytes = (kFaxWidth + 7) / 8;
    for (uint32_t y = 0; y < kFaxHeight; ++y)
      for (size_t i = 0; i < row_bytes; ++i)
        if (Byte(~bitmap.GetScanLine(int(y))[i]) != FaxPage()[y * row_bytes + i]) return false;
    return true;
  }
  for (uint32_t y = 0; y < kHeight; ++y) {
    const Byte* row = bitmap.GetScanLine(int(y));
    const uint8_t* src = Photo().data() + size_t(y) * kWidth * 3;
    for (uint32_t x = 0; x < kWidth; ++x)
      if (row[3 * x] != src[3 * x + 2] || row[3 * x + 1] != src[3 * x + 1] || row[3 * x + 2] != src[3 * x]) return false;
  }
  return true;
}

void BM_TiffReader(benchmark::State& state, const Kind& kind) {
  const std::string& path = FileOf(kind);
  if (path.empty()) {
    state.SkipWithError("libtiff.so.6 not usable to write the file");
    return;
  }
  static const bool installed = (InstallDefaultLzwCoders(PxGlobalSettings()), true);
  (void)installed;
  TPxBitmap bitmap;
  Prefault(bitmap, kind);
  for (auto _ : state) {
    // The file is opened and read as the I/O object reads it.
    TPxWideFileStream file(path, fmOpenRead);
    TPxBufferedReadStream stream(file, 8192);
    TIOParamsVals params;
    std::unique_ptr<TPxMask> mask;
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    Integer pages = 0;
    DecodeTiff(&bitmap, stream, pages, &params, progress, mask, {.IgnoreAlpha = true});
    if (abort) {
      state.SkipWithError("the reader failed");
      return;
    }
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  if (!SameAsSource(bitmap, kind)) state.SkipWithError("the reader's pixels differ from the source");
  SetRate(state, kind);
}

// libtiff decodes every strip; each strip's rows are then turned into container rows by
// the routine our reader uses (red and blue exchanged; fax rows copied with black as 0).
void BM_Libtiff(benchmark::State& state, const Kind& kind) {
  const std::string& path = FileOf(kind);
  if (path.empty()) {
    state.SkipWithError("libtiff.so.6 not usable");
    return;
  }
  const LibTiff& lib = LibTiff::Get();
  TPxBitmap bitmap;
  const uint32_t width = kind.fax ? kFaxWidth : kWidth, height = kind.fax ? kFaxHeight : kHeight;
  Prefault(bitmap, kind);
  const size_t row_bytes = kind.fax ? (width + 7) / 8 : size_t(width) * 3;
  const uint32_t rows_per_strip = kind.fax ? height : kRowsPerStrip;
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    const bool ok = lib.ReadStrips(path, buffer, [&](uint32_t strip, size_t bytes) {
      const uint32_t first = strip * rows_per_strip;
      for (size_t r = 0; r < bytes / row_bytes && first + r < height; ++r) {
        const uint8_t* in = buffer.data() + r * row_bytes;
        Byte* out = bitmap.GetScanLine(int(first + r));
        if (kind.fax) {
          for (size_t i = 0; i < row_bytes; ++i) out[i] = Byte(~in[i]);
        } else {
          TiffRgbToBgr(in, out, width);
        }
      }
    });
    if (!ok) {
      state.SkipWithError("libtiff could not decode the file");
      return;
    }
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  if (!SameAsSource(bitmap, kind)) state.SkipWithError("libtiff's pixels differ from the source");
  SetRate(state, kind);
}

// Ours and libtiff's side by side for each file.
const bool kRegistered = [] {
  for (const Kind& kind : kKinds) {
    benchmark::RegisterBenchmark((std::string("BM_TiffReader/") + kind.name).c_str(), BM_TiffReader, kind)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_LibtiffRead/") + kind.name).c_str(), BM_Libtiff, kind)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
