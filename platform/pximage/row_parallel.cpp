/*
 * Splits a row range into bands that the calling thread and a shared set of workers take from one
 * atomic counter. A call queues its job once per wanted helper, runs bands itself, then waits
 * until the count of finished bands reaches the total. Shared ownership keeps a job alive for
 * workers that pop its entry after the caller has returned; they find no band left and drop it.
 */
#include "platform/pximage/row_parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One call of PxForRowBands: its bands are taken by index by whoever is free.
struct TBandJob {
  std::function<void(int, int)> fn;
  int rows = 0;
  int bands = 0;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::mutex m;
  std::condition_variable finished;

  // Runs bands until none is left; answers whether this call ran the last one.
  void RunBands() {
    for (;;) {
      // The counter keeps growing past bands, which is harmless: a late worker gets an index that
      // is too high and leaves.
      const int band = next.fetch_add(1);
      if (band >= bands) return;
      // Adjacent bands share a boundary, so no row is lost or done twice: 100 rows in 6 bands
      // start at 0, 16, 33, 50, 66 and 83. The 64-bit product avoids overflow.
      const int first = int(int64_t(rows) * band / bands);
      const int last = int(int64_t(rows) * (band + 1) / bands);
      fn(first, last - first);
      if (done.fetch_add(1) + 1 == bands) {
        // Without the lock, this notification could fall between the caller's test of done and its
        // going to sleep, and be lost.
        std::lock_guard lock(m);
        finished.notify_all();
      }
    }
  }
};

class TRowPool {
 public:
  explicit TRowPool(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~TRowPool() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
  }
  void Offer(const std::shared_ptr<TBandJob>& job, int helpers) {
    {
      std::lock_guard lock(m_);
      // A worker leaves a job once its bands run out, so each wanted helper needs an entry of its
      // own.
      for (int i = 0; i < helpers; ++i) jobs_.push_back(job);
    }
    if (helpers == 1) wake_.notify_one();
    else wake_.notify_all();
  }

 private:
  void Work() {
    for (;;) {
      std::shared_ptr<TBandJob> job;
      {
        std::unique_lock lock(m_);
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job->RunBands();
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<TBandJob>> jobs_;
  std::vector<std::thread> workers_;
  bool stop_ = false;
};

TRowPool& Pool() {
  // The caller is one of the workers of every call.
  static TRowPool pool(std::max(0, PxProcessorThreads() - 1));
  return pool;
}

}  // namespace

// hardware_concurrency may answer 0 when the number is unknown, hence the floor of 1.
int PxProcessorThreads() { return int(std::max(1u, std::thread::hardware_concurrency())); }

void PxForRowBands(int rows, int threads, const std::function<void(int, int)>& fn, int min_rows_per_band) {
  if (rows <= 0) return;
  if (threads <= 0) threads = PxProcessorThreads();
  // With 100 rows, a minimum of 16 and 4 threads, 100 / 16 = 6 is capped to 4 bands.
  const int bands = std::clamp(rows / std::max(1, min_rows_per_band), 1, threads);
  if (bands <= 1) {
    fn(0, rows);
    return;
  }
  auto job = std::make_shared<TBandJob>();
  job->fn = fn;
  job->rows = rows;
  job->bands = bands;
  Pool().Offer(job, bands - 1);
  job->RunBands();
  std::unique_lock lock(job->m);
  job->finished.wait(lock, [&] { return job->done.load() == bands; });
}
