/*
 * Runs a pool of threads that take jobs from the front of a shared queue, get the image from a
 * cache file or by decoding, and hand it to the delivery callback. One mutex guards the queue, the
 * set of running ids and the stop flag; loading and delivery happen outside it. Running jobs still
 * deliver during destruction, so whatever the callback uses must outlive the join.
 */
#include "ui/thumbnailloader.h"

#include <algorithm>

#include "imageio/io/image_io.h"
#include "ui/thumbnailfile.h"

TThumbnailLoader::TThumbnailLoader(int thread_count, TDelivery deliver) : deliver_(std::move(deliver)) {
  for (int i = 0; i < std::max(1, thread_count); ++i) threads_.emplace_back([this] { Work(); });
}

TThumbnailLoader::~TThumbnailLoader() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a worker between its check and its sleep cannot miss the wake-up.
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TThumbnailLoader::Demand(std::vector<TThumbnailJob> wanted) {
  {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    for (auto& job : wanted)
      if (!running_.count(job.Id)) waiting_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void TThumbnailLoader::DropWaiting() {
  std::lock_guard lock(mutex_);
  waiting_.clear();
}

bool TThumbnailLoader::Busy() const {
  std::lock_guard lock(mutex_);
  return !waiting_.empty() || !running_.empty();
}

void TThumbnailLoader::Work() {
  // Declared before the I/O object attached to it, and so destroyed after it.
  TPxBitmap bitmap;
  auto io = TPxImageIO::CreateFromBitmap(&bitmap);
  for (;;) {
    TThumbnailJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
      running_.insert(job.Id);
    }
    TThumbnailImage image;
    if (job.CacheFileToRead.empty() || !ReadThumbnailFile(job.CacheFileToRead, image)) {
      image = LoadThumbnail(*io, job.FileName, job.Recipe);
      // For a successful image, CacheFileToWrite tells the callback where the disk copy is, or is
      // empty if there is none.
      if (!image.Failed && !job.CacheFileToWrite.empty() && !WriteThumbnailFile(job.CacheFileToWrite, image))
        job.CacheFileToWrite.clear();
    } else {
      job.CacheFileToWrite = job.CacheFileToRead;
    }
    // Delivered before the job stops counting as running, so a new demand made meanwhile
    // cannot start it a second time.
    deliver_(job, std::move(image));
    std::lock_guard lock(mutex_);
    running_.erase(job.Id);
  }
}
