#include "platform/core/owned_workers.h"

#include <algorithm>

TOwnedWorkers::~TOwnedWorkers() { CancelAndJoin(); }

void TOwnedWorkers::Adopt(std::unique_ptr<TThread> worker) {
  FreeEnded();
  worker->FreeOnTerminate = false;
  workers_.push_back(std::move(worker));
  workers_.back()->Start();
}

void TOwnedWorkers::CancelAndJoin() {
  // All are told first, so that they wind down side by side rather than one after another.
  for (auto& worker : workers_) worker->Disown();
  for (auto& worker : workers_) worker->WaitFor();
  workers_.clear();
}

bool TOwnedWorkers::Running() const {
  return std::any_of(workers_.begin(), workers_.end(), [](const auto& worker) { return !worker->Ended(); });
}

void TOwnedWorkers::FreeEnded() {
  std::erase_if(workers_, [](const std::unique_ptr<TThread>& worker) {
    if (!worker->Ended()) return false;
    worker->WaitFor();
    return true;
  });
}
