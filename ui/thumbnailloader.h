// The thumbnail grid's loader threads: a pool that works through the grid's wanted list,
// most urgent first, each thread with an image I/O object of its own, so that every reader
// runs on several threads at once and the GUI thread never decodes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ui/thumbnailload.h"

struct TThumbnailJob {
  uint64_t Id = 0;                 // the grid's item, stable while items come and go
  std::string FileName;
  std::string CacheFileToRead;     // a copy kept on disk earlier; "" for none
  std::string CacheFileToWrite;    // keep a copy here after decoding; "" for none
  TThumbnailRecipe Recipe;
};

class TThumbnailLoader {
 public:
  // Called on a loader thread for every finished job.
  using TDelivery = std::function<void(const TThumbnailJob& job, TThumbnailImage image)>;

  TThumbnailLoader(int thread_count, TDelivery deliver);
  // Drops the waiting jobs and waits for the running ones.
  ~TThumbnailLoader();
  TThumbnailLoader(const TThumbnailLoader&) = delete;
  TThumbnailLoader& operator=(const TThumbnailLoader&) = delete;

  // Replaces the waiting jobs with these, in this order; jobs already running are not
  // started twice.
  void Demand(std::vector<TThumbnailJob> wanted);
  void DropWaiting();
  int ThreadCount() const { return int(threads_.size()); }
  // True while a job waits or runs.
  bool Busy() const;

 private:
  void Work();

  TDelivery deliver_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<TThumbnailJob> waiting_;
  std::set<uint64_t> running_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
