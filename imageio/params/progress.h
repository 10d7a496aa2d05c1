// The record through which every reader and writer reports progress and failure.
#pragma once

#include <atomic>
#include <functional>

#include "platform/core/types.h"

class TStream;

// Sender is the object that reports (the I/O object); per is a percentage.
using TPxProgressEvent = std::function<void(void* sender, Integer per)>;

// The abort flag of a running operation: written by one thread, polled by the codec.
using TAbortFlag = std::atomic<bool>;

struct TProgressRec {
  TPxProgressEvent fOnProgress;  // may be empty: test before calling
  void* Sender = nullptr;
  Integer val = 0;
  Integer tot = 0;
  Double per1 = 0;
  Double per2 = 0;
  TAbortFlag* Aborting = nullptr;

  bool Aborted() const { return Aborting && Aborting->load(std::memory_order_relaxed); }
  void Abort() const { if (Aborting) Aborting->store(true, std::memory_order_relaxed); }
  // Reports a percentage when a callback is assigned.
  void Report(Integer per) const { if (fOnProgress) fOnProgress(Sender, per); }
};

// The checked write every writer uses: a short write sets the abort flag and raises nothing.
// Answers False when the stream took fewer bytes than asked.
bool SafeStreamWrite(TStream& stream, TProgressRec& progress, const void* buffer, Int64 count);
