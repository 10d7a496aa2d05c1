// The helper program's side of isolated calls (isolated_call.h): it waits for calls on the
// socket it was started with and runs them in a child of its own, its worker, forked from this
// process, which starts no thread: the worker holds no lock another thread took. The worker
// runs calls one after another; a crash or a hang ends no more than it, and a call that fails
// retires it (unless its operation said the answer leaves the worker sound), so that no later
// call meets what a damaged file left behind. A new worker is
// forked for the next call.
#pragma once

#include <atomic>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/core/types.h"

// What an operation is handed in the child: its arguments, the descriptors the caller sent,
// its report, where it counts its progress, and the way to send bytes to the caller.
class TIsolatedChild {
 public:
  TIsolatedChild(std::string_view arguments, std::span<const int> descriptors, Byte* report, size_t report_bytes,
                 std::atomic<Int64>& done, int out)
      : done(done), arguments_(arguments), descriptors_(descriptors), report_(report), report_bytes_(report_bytes),
        out_(out) {}

  std::atomic<Int64>& done;

  // The arguments as the caller's plain data; false when they are of another size.
  template <typename T>
  bool Arguments(T& into) const {
    if (arguments_.size() != sizeof into) return false;
    std::memcpy(static_cast<void*>(&into), arguments_.data(), sizeof into);
    return true;
  }
  // The report as the caller's plain data, nullptr when it is of another size.
  template <typename T>
  T* Report() const {
    return report_bytes_ == sizeof(T) ? reinterpret_cast<T*>(report_) : nullptr;
  }
  // The descriptor sent at index, -1 when none was.
  int Descriptor(size_t index) const { return index < descriptors_.size() ? descriptors_[index] : -1; }

  // Sends size bytes, waiting while the caller catches up; false when they cannot go.
  bool Send(const void* data, size_t size);

  // Said by an operation whose answer other than 0 is one it gives by design, after which the
  // process is as sound as after a success: the worker then stays for the next call.
  void KeepWorker() { keep_worker_ = true; }
  bool KeepsWorker() const { return keep_worker_; }

 private:
  std::string_view arguments_;
  std::span<const int> descriptors_;
  Byte* report_;
  size_t report_bytes_;
  int out_;
  bool keep_worker_ = false;
};

// An operation answers 0 for success, else a small number (up to 255) the caller gives a
// meaning to. One that throws answers 255.
struct TIsolatedOperation {
  std::string_view name;
  int (*run)(TIsolatedChild& child);
};

// The helper program's main: serves calls until the program that started it goes, then
// answers the exit status. Started otherwise (by hand), it says so and answers 2.
int ServeIsolatedCalls(std::span<const TIsolatedOperation> operations);
