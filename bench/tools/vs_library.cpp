// Ours against the reference library doing the same work in the same process, in turn
// (ours, the library, ours, the library ...), so that a machine whose speed drifts slows
// both alike: a warm JPEG decode into a container kept from run to run (libjpeg-turbo's own
// scanline loop into a kept buffer, the same DCT and the same blue-first rows) and a Group 4
// fax page read from a file (libtiff's TIFFReadEncodedStrip of every strip, the rows then
// turned into the container's black-is-0 bytes as our reader delivers them).
//
//   bw_vs_library jpeg FILE.jpg [ROUNDS] [--only ours|library]
//   bw_vs_library g4 FILE.tif [ROUNDS] [--only ours|library]
//
// Prints each side's median wall and CPU time, the per-round ratio (median, min, max) and
// the load average before and after. --only runs one side, for instruction counts under
// callgrind.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_cpu_time.h"
#include "bench/libtiff_loader.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_lib.h"
#include "codecs/photo/tiff/tiff.h"
#include "imagebase/params/params.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

namespace {

struct Times {
  double wall = 0, cpu = 0;
};

Times TimeOnce(const std::function<bool()>& run) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ThreadCpuSeconds();
  if (!run()) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ThreadCpuSeconds() - cpu};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// A warm-up run of each side, then the rounds in turn.
void Compare(const char* what, int rounds, const std::string& only, const std::function<bool()>& ours,
             const std::function<bool()>& library) {
  const bool run_ours = only != "library";
  if (!only.empty()) {
    for (int i = 0; i < rounds; ++i) TimeOnce(run_ours ? ours : library);
    return;
  }
  const std::string load_before = LoadAverage();
  TimeOnce(ours);
  TimeOnce(library);
  std::vector<double> ours_wall, ours_cpu, lib_wall, lib_cpu, ratio_wall, ratio_cpu;
  for (int i = 0; i < rounds; ++i) {
    const Times a = TimeOnce(ours), b = TimeOnce(library);
    ours_wall.push_back(a.wall * 1e3);
    ours_cpu.push_back(a.cpu * 1e3);
    lib_wall.push_back(b.wall * 1e3);
    lib_cpu.push_back(b.cpu * 1e3);
    ratio_wall.push_back(a.wall / b.wall);
    ratio_cpu.push_back(a.cpu / b.cpu);
  }
  std::printf("%s: %d rounds in turn (ours, library); load average before %s, after %s\n", what, rounds,
              load_before.c_str(), LoadAverage().c_str());
  std::printf("        ours median ms  library median ms  ours/library median (min-max per round)\n");
  std::printf("wall    %14.2f  %17.2f  %.3f (%.3f-%.3f)\n", Median(ours_wall), Median(lib_wall), Median(ratio_wall),
              *std::min_element(ratio_wall.begin(), ratio_wall.end()),
              *std::max_element(ratio_wall.begin(), ratio_wall.end()));
  std::printf("cpu     %14.2f  %17.2f  %.3f (%.3f-%.3f)\n", Median(ours_cpu), Median(lib_cpu), Median(ratio_cpu),
              *std::min_element(ratio_cpu.begin(), ratio_cpu.end()),
              *std::max_element(ratio_cpu.begin(), ratio_cpu.end()));
}

TProgressRec Progress(TAbortFlag& abort) {
  TProgressRec progress;
  progress.Aborting = &abort;
  return progress;
}

// Our reader as the I/O object runs it: the file through a 64 KB buffer.
bool OurJpeg(const std::string& path, TPxBitmap& bitmap) {
  TPxWideFileStream file(path, fmOpenRead | fmShareDenyWrite);
  TPxBufferedReadStream in(file, 65536);
  TIOParamsVals params;
  TAbortFlag abort{false};
  TProgressRec progress = Progress(abort);
  return DecodeJpeg(in, bitmap, params, progress) == bitmap.Height() && !abort;
}

bool LibraryJpeg(const std::string& path, std::vector<JSAMPLE>& pixels) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  const size_t row_bytes = size_t(info.output_width) * 3;
  pixels.resize(row_bytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[16];
    for (int i = 0; i < 16; ++i)
      rows[i] = pixels.data() + std::min<size_t>(info.output_scanline + i, info.output_height - 1) * row_bytes;
    jpeg_read_scanlines(&info, rows, 16);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

// Our reader as the I/O object runs it on a TIFF: the file through an 8 KB buffer.
bool OurTiff(const std::string& path, TPxBitmap& bitmap) {
  TPxWideFileStream file(path, fmOpenRead);
  TPxBufferedReadStream in(file, 8192);
  TIOParamsVals params;
  std::unique_ptr<TPxMask> mask;
  TAbortFlag abort{false};
  TProgressRec progress = Progress(abort);
  Integer pages = 0;
  DecodeTiff(&bitmap, in, pages, &params, progress, mask, {.IgnoreAlpha = true});
  return !abort && !bitmap.IsEmpty();
}

// Every strip of a min-is-white bilevel page, its rows stored as our container holds them.
bool LibraryFax(const std::string& path, std::vector<uint8_t>& strip, TPxBitmap& bitmap) {
  const LibTiff& lib = LibTiff::Get();
  const size_t row_bytes = size_t(bitmap.Width() + 7) / 8;
  int row = 0;
  return lib.ReadStrips(path, strip, [&](uint32_t, size_t bytes) {
    for (size_t at = 0; at + row_bytes <= bytes && row < bitmap.Height(); at += row_bytes, ++row) {
      Byte* out = bitmap.GetScanLine(row);
      for (size_t i = 0; i < row_bytes; ++i) out[i] = Byte(~strip[at + i]);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string only;
  if (auto it = std::find(args.begin(), args.end(), "--only"); it != args.end() && it + 1 != args.end()) {
    only = *(it + 1);
    args.erase(it, it + 2);
  }
  if (args.size() < 2 || (args[0] != "jpeg" && args[0] != "g4") ||
      (!only.empty() && only != "ours" && only != "library")) {
    std::fprintf(stderr, "usage: %s jpeg|g4 FILE [ROUNDS] [--only ours|library]\n", argv[0]);
    return 2;
  }
  const std::string& path = args[1];
  const int rounds = args.size() > 2 ? std::max(1, std::atoi(args[2].c_str())) : 15;
  TPxBitmap ours, theirs;
  if (args[0] == "jpeg") {
    std::vector<JSAMPLE> pixels;
    Compare("JPEG decode, warm", rounds, only, [&] { return OurJpeg(path, ours); },
            [&] { return LibraryJpeg(path, pixels); });
  } else {
    if (!LibTiff::Get().Loaded()) {
      std::fprintf(stderr, "libtiff.so.6 not found\n");
      return 1;
    }
    // The library's rows go into a container of the page's size, kept like ours.
    if (!OurTiff(path, theirs)) return 1;
    std::vector<uint8_t> strip;
    Compare("Group 4 page from its file", rounds, only, [&] { return OurTiff(path, ours); },
            [&] { return LibraryFax(path, strip, theirs); });
    if (std::memcmp(ours.Bits(), theirs.Bits(), ours.BitsSize()) != 0) {
      std::fprintf(stderr, "ours and the library's pixels differ\n");
      return 1;
    }
  }
  return 0;
}
