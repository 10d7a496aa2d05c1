// Thumbnails of many photos, made the way the thumbnail grid makes them (its loader pool,
// one image I/O object per thread, scaled decoding, fitted into a box) and then dropped:
// one whole job, to time as a process against a reference tool making the same thumbnails.
//
//   bw_thumbnails BOX THREADS PHOTO...
//
// THREADS 0 takes the grid's own count (one per processor). Exits 1 when a photo fails.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/processorcount.h"
#include "ui/thumbnailloader.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BOX THREADS PHOTO...\n", argv[0]);
    return 2;
  }
  const int box = std::atoi(argv[1]);
  const int threads = std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : ProcessorCount();
  const int photos = argc - 3;
  std::mutex mutex;
  std::condition_variable done;
  int delivered = 0, failed = 0;
  TThumbnailLoader loader(threads, [&](const TThumbnailJob& job, TThumbnailImage image) {
    std::lock_guard lock(mutex);
    if (image.Failed) {
      ++failed;
      std::fprintf(stderr, "%s: not read\n", job.FileName.c_str());
    }
    if (++delivered == photos) done.notify_one();
  });
  std::vector<TThumbnailJob> jobs;
  for (int i = 0; i < photos; ++i) {
    TThumbnailJob job;
    job.Id = uint64_t(i + 1);
    job.FileName = argv[3 + i];
    job.Recipe.BoxWidth = job.Recipe.BoxHeight = box;
    job.Recipe.UseExifThumbnail = false;  // every photo decoded, as the reference tool does
    jobs.push_back(std::move(job));
  }
  loader.Demand(std::move(jobs));
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return delivered == photos; });
  return failed ? 1 : 0;
}
