// Work done by code we do not trust with damaged input (a foreign library that may read
// outside its memory or loop for ever), run in a process of its own. The program starts a
// small helper program as a clean process (spawned, not forked: one thread, no lock of ours
// held in it) and keeps it for later calls; each call names an operation the helper knows,
// with its arguments as bytes and the descriptors it needs, and the helper runs it in a
// child of its own, which serves calls until one fails (isolated_serve.h). A crash ends that
// child, not the program nor the helper; a hang is ended after a time limit; a cancel ends it
// at once. The child hands its results back in a report, in memory shared with it, or as
// bytes that the caller receives while it works.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include "platform/core/types.h"

// Memory that another process can map: a block of its own in the system (a memory file),
// zero-filled, whose descriptor a call hands over.
class TSharedMemory {
 public:
  // Data() is nullptr when the system would not make the block (or bytes is 0).
  explicit TSharedMemory(size_t bytes);
  // The block behind a descriptor handed over, mapped whole; nullptr when it cannot be.
  static std::unique_ptr<TSharedMemory> Attach(int fd);
  ~TSharedMemory();
  TSharedMemory(const TSharedMemory&) = delete;
  TSharedMemory& operator=(const TSharedMemory&) = delete;

  Byte* Data() const { return data_; }
  size_t Size() const { return size_; }
  int Descriptor() const { return fd_; }

  // Makes the pages present at once, in one request instead of a fault for each page: for a
  // block about to be written whole.
  void Populate();
  // Has a helper thread make the pages present, front to back, until the block goes, so that
  // reading the child's result later costs no fault per page. Only worth it where the child
  // does other work first; in a child, whose mapping has none of the pages yet, before it
  // writes the block.
  void PopulateAhead();

 private:
  TSharedMemory() = default;
  Byte* data_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread populating_;
};

enum class TIsolatedEnd : uint8_t {
  kDone,        // the work answered 0
  kFailed,      // the work answered something else (in code)
  kCrashed,     // the child (or the helper under it) died of a signal (in code)
  kTimedOut,    // the time limit passed and the child was killed
  kCancelled,   // the watcher's cancel answered true and the child was killed
  kNotStarted,  // no child could be made (errno in code): the helper program is missing...
};

struct TIsolatedResult {
  TIsolatedEnd end = TIsolatedEnd::kNotStarted;
  int code = 0;
};

// What the calling thread does while the child works.
struct TIsolatedWatch {
  // From the call's start in the helper to the child's end.
  std::chrono::milliseconds limit{10000};
  // Polled every few milliseconds; true kills the child. May be empty.
  std::function<bool()> cancelled;
  // Given the child's progress count whenever it has changed. May be empty.
  std::function<void(Int64)> progress;
  // Given what the child sends, in pieces, in order, as it comes (the last pieces after the
  // child has ended). May be empty: what is sent is then dropped.
  std::function<void(const Byte* data, size_t size)> received;
};

// One call: the operation the helper runs, its arguments, the descriptors the child is handed
// (in this order), and the report: its bytes are copied to the child before it runs and back
// afterwards, however the call ended.
struct TIsolatedRequest {
  std::string_view operation;
  std::string_view arguments;
  std::initializer_list<int> descriptors;
  void* report = nullptr;
  size_t report_bytes = 0;
};

// The helper program of that name: beside the module whose code holds anchor (the program,
// or a plug-in that carries this code), beside the running program, or else at built (where
// the build put it, for the tests and benchmarks). The first that exists, else built.
std::string LocateIsolatedHelper(const std::string& name, const void* anchor, const std::string& built);

// Runs the request in a child of the helper program at helper and waits for its end, its time
// limit or the cancel. The helper serves later calls too: threads that call at once each take
// one of their own from the few kept idle, or start one. A helper that died is replaced, and
// the call that ran in it ends as a crash.
TIsolatedResult RunIsolated(const std::string& helper, const TIsolatedRequest& request, const TIsolatedWatch& watch);

// The same with arguments and a report of plain data.
template <typename Arguments, typename Report>
TIsolatedResult RunIsolated(const std::string& helper, std::string_view operation, const Arguments& arguments,
                            Report& report, std::initializer_list<int> descriptors, const TIsolatedWatch& watch) {
  static_assert(std::is_trivially_copyable_v<Arguments> && std::is_trivially_copyable_v<Report>);
  return RunIsolated(helper,
                     TIsolatedRequest{operation,
                                      std::string_view(reinterpret_cast<const char*>(&arguments), sizeof arguments),
                                      descriptors, &report, sizeof report},
                     watch);
}

// A reason the child leaves in its report: plain characters, cut to fit.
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
