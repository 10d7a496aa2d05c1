// The running workers of one owner (a frame, a form, an engine), so that none outlives it.
//
// The contract:
// - The owner starts each worker through Start, on the main thread; it keeps the worker
//   until the worker has ended and the owner starts another or goes. A worker never frees
//   itself (no FreeOnTerminate).
// - CancelAndJoin (also run by the destructor) disowns every worker (TThread::Disown: it is
//   asked to terminate, and none of its Synchronize calls or its OnTerminate runs any more),
//   then waits for each to end while the main thread keeps delivering the Synchronize calls
//   they wait on (as no-ops), so a worker blocked on a report cannot deadlock the join.
// - A worker may keep pointers to the owner's fields (a progress value, a cancel flag) for
//   its Execute: declare the TOwnedWorkers member after those fields, or call CancelAndJoin
//   first in the owner's destructor, so that the workers have ended before the fields go.
// - Whatever a worker reads of shared settings it takes as a copy when it is made (see
//   TOptions::Snapshot), not from the live object the main thread goes on changing.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/thread.h"

class TOwnedWorkers {
 public:
  TOwnedWorkers() = default;
  ~TOwnedWorkers();
  TOwnedWorkers(const TOwnedWorkers&) = delete;
  TOwnedWorkers& operator=(const TOwnedWorkers&) = delete;

  // Frees the workers that have ended, then takes this one and starts it. Answers it; the
  // pointer stays valid until the next Start or CancelAndJoin.
  template <class TWorker>
  TWorker* Start(std::unique_ptr<TWorker> worker) {
    TWorker* started = worker.get();
    Adopt(std::unique_ptr<TThread>(std::move(worker)));
    return started;
  }

  // Disowns every worker, waits for all of them to end and frees them. On the main thread.
  void CancelAndJoin();
  // Whether a worker has not ended yet.
  bool Running() const;

 private:
  void Adopt(std::unique_ptr<TThread> worker);
  void FreeEnded();

  std::vector<std::unique_ptr<TThread>> workers_;
};
