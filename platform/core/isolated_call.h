// Work done by code we do not trust with damaged input (a foreign library that may read
// outside its memory or loop for ever), run in a child process forked from this one: no exec,
// so what is loaded stays loaded and the child starts with a copy of our memory. A crash ends
// the child, not the program; a hang is ended after a time limit; a cancel ends it at once.
// The child hands its results back through memory shared with it, or sends them as bytes
// that the caller receives while the child works.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/types.h"

// Memory that a forked child's writes reach: an anonymous shared mapping, zero-filled.
class TSharedMemory {
 public:
  // Data() is nullptr when the system would not map bytes (or bytes is 0).
  explicit TSharedMemory(size_t bytes);
  ~TSharedMemory();
  TSharedMemory(const TSharedMemory&) = delete;
  TSharedMemory& operator=(const TSharedMemory&) = delete;

  Byte* Data() const { return data_; }
  size_t Size() const { return size_; }

  // Has a helper thread make the pages present, front to back, until the block goes, so that
  // reading the child's result later costs no fault per page. Only worth it where the child
  // does other work first.
  void PopulateAhead();
  // The same in a child, which inherits the block but none of its pages: each would cost a
  // fault at its first write. Made present by a thread that lives until the child ends.
  void PopulateInChild() const;

 private:
  Byte* data_ = nullptr;
  size_t size_ = 0;
  std::atomic<bool> stop_{false};
  std::thread populating_;
};

enum class TIsolatedEnd : uint8_t {
  kDone,        // the work answered 0
  kFailed,      // the work answered something else (in code)
  kCrashed,     // the child died of a signal (in code)
  kTimedOut,    // the time limit passed and the child was killed
  kCancelled,   // the watcher's cancel answered true and the child was killed
  kNotStarted,  // no child could be made (errno in code)
};

struct TIsolatedResult {
  TIsolatedEnd end = TIsolatedEnd::kNotStarted;
  int code = 0;
};

// What the calling thread does while the child works.
struct TIsolatedWatch {
  // From the fork to the child's end.
  std::chrono::milliseconds limit{10000};
  // Polled every few milliseconds; true kills the child. May be empty.
  std::function<bool()> cancelled;
  // Given the child's progress count whenever it has changed. May be empty.
  std::function<void(Int64)> progress;
  // Given what the child sends, in pieces, in order, as it comes (the last pieces after the
  // child has ended). May be empty: what is sent is then dropped.
  std::function<void(const Byte* data, size_t size)> received;
};

// What the work is handed in the child: where it counts its progress, and the way to send
// bytes to the caller's receiver.
class TIsolatedChild {
 public:
  TIsolatedChild(std::atomic<Int64>& done, int out) : done(done), out_(out) {}
  std::atomic<Int64>& done;
  // Sends size bytes, waiting while the caller catches up; false when they cannot go.
  bool Send(const void* data, size_t size);

 private:
  int out_;
};

// The child's side. It runs in a copy of the process in which only the forking thread lives:
// a lock another thread held at the fork stays held there for ever, so the work takes none of
// ours (no stream that locks, no logging, no reason texts) and leaves memory allocation to the
// C library, whose fork hands the child a usable allocator. It answers 0 for success, else a
// small number (up to 255) the caller gives a meaning to.
using TIsolatedWork = std::function<int(TIsolatedChild& child)>;

// Runs work in a forked child and waits for its end, its time limit or the cancel. The child
// ends with _exit: no destructors, no exit handlers, no flush of stdio buffers that are the
// parent's to write. It dies with the thread that forked it, dumps no core when it crashes,
// and its fault handlers are the system's, not those the program installed. The work runs on
// a thread of its own in the child: it may use what lies on the calling thread's stack and
// on the heap, nothing on the stacks of the program's other threads.
TIsolatedResult RunIsolated(const TIsolatedWork& work, const TIsolatedWatch& watch);

// A reason the child leaves in the memory it shares with the caller: plain characters, cut
// to fit, so that nothing of ours runs to keep it.
struct TIsolatedWhy {
  char text[256] = {};
  void Set(std::string_view why);
};

// "1 second", "12 seconds": a time limit as the user reads it, rounded up.
std::string IsolatedSeconds(std::chrono::milliseconds span);

// What the user is told of a child's end: empty when the work was done or cancelled. part
// names what a crash or a hang is blamed on ("the header"); a child that answered refused
// gives its own reason, why.
std::string IsolatedEndReason(const TIsolatedResult& result, std::string_view part, std::chrono::milliseconds limit,
                              int refused, const TIsolatedWhy& why);
