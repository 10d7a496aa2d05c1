// Reading a JPEG's parameters only (size, resolution, metadata markers) against a full load
// of the same 12-megapixel photo through the I/O object, in one run. ImageMagick's
// identify, which also reads no pixels when asked to ping, stands beside them as the
// reference tool. Compare the times of the pairs: a parameters read should cost a small
// fraction of a full load.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_photo.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// The photo saved once per run through the I/O object, so it carries the markers a saved
// photo carries (JFIF resolution, the Photoshop resolution block, IPTC).
const std::string& PhotoFile() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / ("bw-params-bench-" + std::to_string(::getpid()) + ".jpg"))
            .string();
    TPxImageIO io;
    *io.PxBitmap() = BenchPhoto(kWidth, kHeight);
    io.Params().SetJPEG_Quality(90);
    io.Params().SetDpiX(300);
    io.Params().SetDpiY(300);
    io.Params().IPTC_Info().AddStringItem(2, 5, "Bench photo");
    io.SaveToFile(p);
    if (io.Aborting()) std::abort();
    std::atexit([] { std::filesystem::remove(PhotoFile()); });
    return p;
  }();
  return path;
}

bool ReadAsSaved(const TPxImageIO& io) {
  return io.Params().FileType() == ftJPEG && io.Params().Width() == kWidth && io.Params().Height() == kHeight &&
         io.Params().DpiX() == 300;
}

void BM_Jpeg12MP_ParamsFromFile(benchmark::State& state) {
  const std::string& file = PhotoFile();
  TPxImageIO io;
  for (auto _ : state) {
    io.ParamsFromFile(file);
    if (!ReadAsSaved(io)) state.SkipWithError("parameters read failed");
  }
}
BENCHMARK(BM_Jpeg12MP_ParamsFromFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The container is kept between loads, as a viewer's is between photos of one size.
void BM_Jpeg12MP_LoadFromFile(benchmark::State& state) {
  const std::string& file = PhotoFile();
  TPxImageIO io;
  for (auto _ : state) {
    io.LoadFromFile(file);
    if (io.Aborting() || !ReadAsSaved(io)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(io.PxBitmap()->Bits());
  }
}
BENCHMARK(BM_Jpeg12MP_LoadFromFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Jpeg12MP_IdentifyPing(benchmark::State& state) {
  const std::string command = "identify -ping -format '%w %h %x %y' '" + PhotoFile() + "' >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("identify failed");
}
BENCHMARK(BM_Jpeg12MP_IdentifyPing)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
