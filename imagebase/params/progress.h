// The record through which every reader and writer reports progress and failure.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/types.h"

class TStream;

// Sender is the object that reports (the I/O object); per is a percentage.
using TPxProgressEvent = std::function<void(void* sender, Integer per)>;

// The abort flag of a running operation: written by one thread, polled by the codec.
using TAbortFlag = std::atomic<bool>;

// Why an operation failed, in words a user can act on. The first reason given is kept: what
// goes wrong after it is usually its consequence (a short read after a damaged length).
// Written by the operation's thread, read by whoever learns of the end; hence the lock.
class TFailureReason {
 public:
  // Keeps Why unless a reason was given before; an empty text is ignored.
  void Note(std::string_view Why) {
    if (Why.empty()) return;
    std::lock_guard<std::mutex> lock(fLock);
    if (fText.empty()) fText.assign(Why);
  }
  std::string Text() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fText;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(fLock);
    fText.clear();
  }

 private:
  mutable std::mutex fLock;
  std::string fText;
};

struct TProgressRec {
  TPxProgressEvent fOnProgress;  // may be empty: test before calling
  void* Sender = nullptr;
  Integer val = 0;
  Integer tot = 0;
  Double per1 = 0;
  Double per2 = 0;
  TAbortFlag* Aborting = nullptr;
  // Where the reason of a failure goes; may be null, like the abort flag.
  TFailureReason* Reason = nullptr;

  bool Aborted() const { return Aborting && Aborting->load(std::memory_order_relaxed); }
  void Abort() const { if (Aborting) Aborting->store(true, std::memory_order_relaxed); }
  // A failure: the abort flag, and the reason unless an earlier one was given.
  void Fail(std::string_view Why) const {
    if (Reason) Reason->Note(Why);
    Abort();
  }
  // The first reason given; empty without one or without a place to keep it.
  std::string FailureReason() const { return Reason ? Reason->Text() : std::string(); }
  // Reports a percentage when a callback is assigned.
  void Report(Integer per) const { if (fOnProgress) fOnProgress(Sender, per); }
};

// The reasons every reader gives in the same words, Reader naming the reader ("PNG").
std::string ExceedsFileReason(std::string_view Reader, Int64 Width, Int64 Height);
std::string NoMemoryReason(std::string_view Reader, Int64 Width, Int64 Height);

// The reason of a write that the output did not take whole.
inline constexpr char kShortWriteReason[] = "the data could not be written whole (is the disk full?)";

// The checked write every writer uses: a short write sets the abort flag and raises nothing.
// Answers False when the stream took fewer bytes than asked.
bool SafeStreamWrite(TStream& stream, TProgressRec& progress, const void* buffer, Int64 count);
