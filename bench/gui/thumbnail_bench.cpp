// Thumbnails of a folder of 500 photos of 12 megapixels: the grid's loader pool (one image
// I/O object per thread, scaled JPEG decoding, fitting into a 160-pixel box) against
// vipsthumbnail --size 160 over the same files with as many processes at once (xargs -P).
// The photos are made once with ImageMagick and kept in $BW_BENCH_DATA (default /tmp).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/processorcount.h"
#include "imageio/io/image_io.h"
#include "ui/thumbnailloader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 500;
constexpr int kDistinct = 4;
constexpr int kBox = 160;
// The grid's default cache: thumbnails beyond it are dropped as they would scroll away.
constexpr size_t kCacheSize = 50;

fs::path DataFolder() {
  const char* configured = std::getenv("BW_BENCH_DATA");
  return fs::path(configured && *configured ? configured : "/tmp") / "bw-thumbnails-12mp";
}

// 500 photos of 4000 x 3000, copies of a few distinct fractal pictures.
const std::vector<std::string>& Photos() {
  static const std::vector<std::string> photos = [] {
    const fs::path folder = DataFolder();
    fs::create_directories(folder / "photos");
    std::vector<std::string> files;
    for (int i = 0; i < kPhotos; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
      files.push_back((folder / "photos" / name).string());
    }
    if (!fs::exists(files.back())) {
      std::string make;
      for (int d = 0; d < kDistinct; ++d)
        make += "/usr/bin/convert -size 4000x3000 plasma:fractal -seed " + std::to_string(d + 1) + " -quality 90 '" +
                (folder / ("source" + std::to_string(d) + ".jpg")).string() + "' & ";
      if (std::system((make + "wait").c_str()) != 0) std::abort();
      for (int i = 0; i < kPhotos; ++i)
        fs::copy_file(folder / ("source" + std::to_string(i % kDistinct) + ".jpg"), files[size_t(i)],
                      fs::copy_options::overwrite_existing);
    }
    // Both sides read from the page cache.
    if (std::system(("cat '" + (folder / "photos").string() + "'/*.jpg > /dev/null").c_str()) != 0) std::abort();
    return files;
  }();
  return photos;
}

long PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void BM_GridLoaderPool(benchmark::State& state) {
  const auto& photos = Photos();
  const int threads = ProcessorCount();
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable done;
    std::deque<QImage> cache;
    int delivered = 0, failed = 0;
    TThumbnailLoader loader(threads, [&](const TThumbnailJob&, TThumbnailImage image) {
      std::lock_guard lock(mutex);
      failed += image.Failed;
      cache.push_back(std::move(image.Image));
      if (cache.size() > kCacheSize) cache.pop_front();
      if (++delivered == kPhotos) done.notify_one();
    });
    std::vector<TThumbnailJob> jobs;
    for (int i = 0; i < kPhotos; ++i) {
      TThumbnailJob job;
      job.Id = uint64_t(i + 1);
      job.FileName = photos[size_t(i)];
      job.Recipe.BoxWidth = job.Recipe.BoxHeight = kBox;
      job.Recipe.UseExifThumbnail = false;  // the reference decodes every photo too
      jobs.push_back(std::move(job));
    }
    loader.Demand(std::move(jobs));
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return delivered == kPhotos; });
    if (failed) state.SkipWithError("some photos did not load");
  }
  state.counters["thumbs_per_s"] = benchmark::Counter(double(kPhotos) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
  state.counters["peak_rss_MiB"] = double(PeakRssMiB());
}
BENCHMARK(BM_GridLoaderPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_VipsThumbnailXargs(benchmark::State& state) {
  const auto& photos = Photos();
  const int threads = ProcessorCount();
  const fs::path out = DataFolder() / "vips-out";
  fs::create_directories(out);
  const std::string command = "cd '" + (DataFolder() / "photos").string() + "' && ls *.jpg | xargs -P " +
                              std::to_string(threads) + " -n 8 vipsthumbnail --size " + std::to_string(kBox) +
                              " -o '" + out.string() + "/%s.jpg'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("vipsthumbnail failed");
  state.counters["thumbs_per_s"] = benchmark::Counter(double(photos.size()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_VipsThumbnailXargs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
