#include "platform/core/isolated_call.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define BW_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BW_SANITIZED 1
#endif
#ifdef BW_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

TSharedMemory::TSharedMemory(size_t bytes) {
  if (bytes == 0) return;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  data_ = static_cast<Byte*>(p);
  size_ = bytes;
}

TSharedMemory::~TSharedMemory() {
  stop_.store(true);
  if (populating_.joinable()) populating_.join();
  if (data_) munmap(data_, size_);
}

namespace {

// Makes the pages of a block present, 2 MB at a time, until stop is set. A kernel without the
// request answers EINVAL: the writer's own faults then serve.
void Populate(Byte* data, size_t size, const std::atomic<bool>* stop) {
  constexpr size_t kStep = size_t(2) << 20;
  for (size_t at = 0; at < size && !(stop && stop->load(std::memory_order_relaxed)); at += kStep)
    if (madvise(data + at, std::min(kStep, size - at), MADV_POPULATE_WRITE) != 0) return;
}

}  // namespace

void TSharedMemory::PopulateAhead() {
  if (!data_ || populating_.joinable()) return;
  try {
    populating_ = std::thread(Populate, data_, size_, &stop_);
  } catch (const std::system_error&) {
  }
}

void TSharedMemory::PopulateInChild() const {
  if (!data_) return;
  try {
    std::thread(Populate, data_, size_, nullptr).detach();
  } catch (const std::system_error&) {
  }
}

void TIsolatedWhy::Set(std::string_view why) {
  const size_t n = std::min(why.size(), sizeof text - 1);
  std::memcpy(text, why.data(), n);
  text[n] = 0;
}

std::string IsolatedSeconds(std::chrono::milliseconds span) {
  const Int64 s = std::max<Int64>((span.count() + 999) / 1000, 1);
  return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

std::string IsolatedEndReason(const TIsolatedResult& result, std::string_view part, std::chrono::milliseconds limit,
                              int refused, const TIsolatedWhy& why) {
  const std::string blamed(part);
  switch (result.end) {
    case TIsolatedEnd::kDone:
    case TIsolatedEnd::kCancelled: return {};
    case TIsolatedEnd::kTimedOut:
      return blamed + " is damaged (the decoder was stopped after " + IsolatedSeconds(limit) + " without finishing it)";
    case TIsolatedEnd::kNotStarted:
      return "the decoder cannot be started (" + std::generic_category().message(result.code) + ")";
    case TIsolatedEnd::kFailed:
      if (result.code == refused && why.text[0]) return std::string(why.text, strnlen(why.text, sizeof why.text));
      break;
    case TIsolatedEnd::kCrashed: break;
  }
  return blamed + " is damaged (the decoder stopped on it)";
}

namespace {

using Clock = std::chrono::steady_clock;

// Between looks at the progress and the cancel while the child works; its end wakes the
// watcher at once where the system can say so.
constexpr std::chrono::milliseconds kTick{10};
// Where it cannot (kernels without process descriptors), the watcher naps this long.
constexpr std::chrono::milliseconds kNap{1};

// What the pipe to the caller holds before the child waits: the decoder's band of rows, so
// that the child and the caller seldom wait for each other.
constexpr int kPipeBytes = 1 << 20;
// What the caller reads at once.
constexpr size_t kReadBytes = size_t(256) << 10;

// The exit status of a child whose work threw, or answered outside 1 to 255.
constexpr int kWorkThrew = 255;

// Lives in the shared memory: what the child says of itself.
struct TControl {
  std::atomic<Int64> done{0};
  // Set just before the child exits, with its answer: its status is known even when someone
  // else reaped it.
  std::atomic<int> finished{0};
  std::atomic<int> code{0};
};
static_assert(std::atomic<Int64>::is_always_lock_free, "the progress count is shared between processes");

// The faults that end a process, back to the system's own handling: the program's handlers
// (a crash reporter, a fuzzer's input saver, a sanitizer's report) belong to the program.
void RestoreFaultSignals() {
  sigset_t faults;
  sigemptyset(&faults);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(sig, &action, nullptr);
    sigaddset(&faults, sig);
  }
  pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
#ifdef BW_SANITIZED
  // A sanitizer that finds a fault in the child ends it after its report; the callback the
  // program gave for its own end must not run for the child's.
  __sanitizer_set_death_callback(nullptr);
#endif
}

[[noreturn]] void RunChild(const TIsolatedWork& work, TControl& control, pid_t parent, int out) {
  // The thread that waits for the child is its parent: should it vanish, so does the child.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(kWorkThrew);
  // A damaged file is no reason for a core dump.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  RestoreFaultSignals();
  int code = kWorkThrew;
  TIsolatedChild child(control.done, out);
  const auto run = [&] {
    try {
      code = work(child);
    } catch (...) {
      code = kWorkThrew;
    }
  };
  // The work runs on a thread new in the child. A library keeps state per thread that
  // assumes threads which do not survive the fork: OpenMP's team, once the forking thread led
  // a parallel region, is waited for in the child for ever. The forking thread's own stack,
  // where the work's data may lie, stays as it is; the stacks of the parent's other threads
  // are free in the child and may become the new threads' stacks.
  try {
    std::thread(run).join();
  } catch (const std::system_error&) {
    run();
  }
  if (code < 0 || code > 255) code = kWorkThrew;
  control.code.store(code);
  control.finished.store(1);
  _exit(code);
}

TIsolatedResult Ended(int status) {
  if (WIFSIGNALED(status)) return {TIsolatedEnd::kCrashed, WTERMSIG(status)};
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kWorkThrew;
  return {code == 0 ? TIsolatedEnd::kDone : TIsolatedEnd::kFailed, code};
}

TIsolatedResult Kill(pid_t pid, TIsolatedEnd why) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {why, 0};
}

// A descriptor that becomes readable when the child ends; -1 where the kernel has none.
class TChildHandle {
 public:
  explicit TChildHandle(pid_t pid) {
#ifdef SYS_pidfd_open
    fd_ = int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
#endif
  }
  ~TChildHandle() {
    if (fd_ >= 0) close(fd_);
  }
  TChildHandle(const TChildHandle&) = delete;
  TChildHandle& operator=(const TChildHandle&) = delete;

  // Sleeps until the child ends, sends something, or up to span.
  void Wait(int pipe, std::chrono::milliseconds span) const {
    pollfd p[2] = {{pipe, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (fd_ >= 0) {
      poll(p, 2, int(std::min(span, kTick).count()));
      return;
    }
    poll(p, 1, int(std::min(span, kNap).count()));
  }

 private:
  int fd_ = -1;
};

// Hands on what the pipe holds now.
void Drain(int pipe, std::vector<Byte>& buffer, const TIsolatedWatch& watch) {
  for (;;) {
    const ssize_t n = read(pipe, buffer.data(), buffer.size());
    if (n > 0) {
      if (watch.received) watch.received(buffer.data(), size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // empty for now, or closed
  }
}

TIsolatedResult Watch(pid_t pid, int pipe, const TControl& control, const TIsolatedWatch& watch,
                      Clock::time_point deadline) {
  TChildHandle handle(pid);
  // Made after the fork: the child has no copy of it to share pages with.
  std::vector<Byte> buffer(kReadBytes);
  Int64 reported = -1;
  auto report = [&] {
    const Int64 done = control.done.load();
    if (done == reported || !watch.progress) return;
    reported = done;
    watch.progress(done);
  };
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      Drain(pipe, buffer, watch);
      report();
      return Ended(status);
    }
    if (r < 0 && errno != EINTR) {
      // Reaped by someone else (a program that ignores its children's ends): the child's
      // own word, if it got as far as giving it.
      Drain(pipe, buffer, watch);
      report();
      if (!control.finished.load()) return {TIsolatedEnd::kCrashed, 0};
      const int code = control.code.load();
      return {code == 0 ? TIsolatedEnd::kDone : TIsolatedEnd::kFailed, code};
    }
    Drain(pipe, buffer, watch);
    report();
    if (watch.cancelled && watch.cancelled()) return Kill(pid, TIsolatedEnd::kCancelled);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Kill(pid, TIsolatedEnd::kTimedOut);
    handle.Wait(pipe, std::max(left, std::chrono::milliseconds(1)));
  }
}

}  // namespace

bool TIsolatedChild::Send(const void* data, size_t size) {
  const Byte* p = static_cast<const Byte*>(data);
  while (size > 0) {
    const ssize_t n = write(out_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

TIsolatedResult RunIsolated(const TIsolatedWork& work, const TIsolatedWatch& watch) {
  TSharedMemory shared(sizeof(TControl));
  if (!shared.Data()) return {TIsolatedEnd::kNotStarted, ENOMEM};
  TControl* control = new (shared.Data()) TControl();
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {TIsolatedEnd::kNotStarted, errno};
  const int in = pipe_ends[0], out = pipe_ends[1];
  fcntl(in, F_SETFL, O_NONBLOCK);
  fcntl(out, F_SETPIPE_SZ, kPipeBytes);  // a smaller pipe only means more turns
  const pid_t parent = getpid();
  const Clock::time_point deadline = Clock::now() + watch.limit;
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(in);
    close(out);
    return {TIsolatedEnd::kNotStarted, error};
  }
  if (pid == 0) {
    close(in);
    RunChild(work, *control, parent, out);
  }
  close(out);
  const TIsolatedResult result = Watch(pid, in, *control, watch, deadline);
  close(in);
  return result;
}
