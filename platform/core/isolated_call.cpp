#include "platform/core/isolated_call.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/isolated_helpers.h"

namespace proto = isolated_protocol;

TSharedMemory::TSharedMemory(size_t bytes) {
  if (bytes == 0) return;
  const int fd = memfd_create("isolated-block", MFD_CLOEXEC);
  if (fd < 0) return;
  void* p = ftruncate(fd, off_t(bytes)) == 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                             : MAP_FAILED;
  if (p == MAP_FAILED) {
    close(fd);
    return;
  }
  data_ = static_cast<Byte*>(p);
  size_ = bytes;
  fd_ = fd;
}

std::unique_ptr<TSharedMemory> TSharedMemory::Attach(int fd) {
  struct stat s {};
  if (fd < 0 || fstat(fd, &s) != 0 || s.st_size <= 0) return nullptr;
  void* p = mmap(nullptr, size_t(s.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  std::unique_ptr<TSharedMemory> block(new TSharedMemory);
  block->data_ = static_cast<Byte*>(p);
  block->size_ = size_t(s.st_size);
  return block;
}

TSharedMemory::~TSharedMemory() {
  stop_.store(true);
  if (populating_.joinable()) populating_.join();
  if (data_) munmap(data_, size_);
  if (fd_ >= 0) close(fd_);
}

namespace {

// Makes the pages of a block present, 2 MB at a time, until stop is set. A kernel without the
// request answers EINVAL: the writer's own faults then serve.
void MakePresent(Byte* data, size_t size, const std::atomic<bool>* stop) {
  constexpr size_t kStep = size_t(2) << 20;
  for (size_t at = 0; at < size && !(stop && stop->load(std::memory_order_relaxed)); at += kStep)
    if (madvise(data + at, std::min(kStep, size - at), MADV_POPULATE_WRITE) != 0) return;
}

}  // namespace

void TSharedMemory::Populate() {
  if (data_) MakePresent(data_, size_, nullptr);
}

void TSharedMemory::PopulateAhead() {
  if (!data_ || populating_.joinable()) return;
  try {
    populating_ = std::thread(MakePresent, data_, size_, &stop_);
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

std::string LocateIsolatedHelper(const std::string& name, const void* anchor, const std::string& built) {
  namespace fs = std::filesystem;
  std::vector<fs::path> modules;
  Dl_info info{};
  if (anchor && dladdr(anchor, &info) && info.dli_fname && info.dli_fname[0]) modules.emplace_back(info.dli_fname);
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) modules.push_back(program);
  for (const fs::path& module : modules) {
    const fs::path beside = module.parent_path() / name;
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return built;
}

namespace {

using Clock = std::chrono::steady_clock;

// Between looks at the progress and the cancel while the child works; its end and what it
// sends wake the caller at once.
constexpr std::chrono::milliseconds kTick{10};
// How long a helper asked to kill its child has to say it did before it is ended itself.
constexpr std::chrono::milliseconds kKillGrace{5000};

// What the pipe to the caller holds before the child waits: the decoder's band of rows, so
// that the child and the caller seldom wait for each other.
constexpr int kPipeBytes = 1 << 20;
// What the caller reads at once.
constexpr size_t kReadBytes = size_t(256) << 10;

// Hands on what the pipe holds now; false once it is closed and empty.
bool Drain(int pipe, std::vector<Byte>& buffer, const TIsolatedWatch& watch) {
  for (;;) {
    const ssize_t n = read(pipe, buffer.data(), buffer.size());
    if (n > 0) {
      if (watch.received) watch.received(buffer.data(), size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0;  // empty for now, or closed
  }
}

// Sends the call with its descriptors, the pipe's end first; 0 or errno.
int SendCall(int socket, const std::vector<char>& message, int out, std::initializer_list<int> descriptors) {
  std::vector<int> fds{out};
  fds.insert(fds.end(), descriptors.begin(), descriptors.end());
  return proto::SendWithDescriptors(socket, {iovec{const_cast<char*>(message.data()), message.size()}}, fds);
}

TIsolatedResult Translate(const proto::TReply& reply, TIsolatedEnd killed_for) {
  switch (reply.kind) {
    case proto::TReplyKind::kExited:
      return {reply.code == 0 ? TIsolatedEnd::kDone : TIsolatedEnd::kFailed, reply.code};
    case proto::TReplyKind::kSignalled: return {TIsolatedEnd::kCrashed, reply.code};
    case proto::TReplyKind::kKilled: return {killed_for, 0};
    case proto::TReplyKind::kNotForked:
    case proto::TReplyKind::kRefused: break;
  }
  return {TIsolatedEnd::kNotStarted, reply.code};
}

class TPipe {
 public:
  ~TPipe() {
    for (int fd : ends)
      if (fd >= 0) close(fd);
  }
  int ends[2] = {-1, -1};
};

}  // namespace

TIsolatedResult RunIsolated(const std::string& helper_path, const TIsolatedRequest& request,
                            const TIsolatedWatch& watch) {
  if (request.operation.size() > proto::kMaxName || request.arguments.size() > proto::kMaxArguments ||
      request.report_bytes > sizeof(proto::TControl::report) || request.descriptors.size() > proto::kMaxDescriptors)
    return {TIsolatedEnd::kNotStarted, EINVAL};
  proto::TRequestHead head;
  head.name_bytes = uint32_t(request.operation.size());
  head.argument_bytes = uint32_t(request.arguments.size());
  head.report_bytes = uint32_t(request.report_bytes);
  std::vector<char> message(sizeof head);
  std::memcpy(message.data(), &head, sizeof head);
  message.insert(message.end(), request.operation.begin(), request.operation.end());
  message.insert(message.end(), request.arguments.begin(), request.arguments.end());

  TPipe pipe;
  if (pipe2(pipe.ends, O_CLOEXEC) != 0) return {TIsolatedEnd::kNotStarted, errno};
  const int in = pipe.ends[0];
  fcntl(in, F_SETFL, O_NONBLOCK);
  fcntl(pipe.ends[1], F_SETPIPE_SZ, kPipeBytes);  // a smaller pipe only means more turns

  // An idle helper may have died since its last call: the call goes to a new one then.
  std::unique_ptr<TIsolatedHelperProcess> helper;
  for (int attempt = 0;; ++attempt) {
    int error = 0;
    helper = TakeIsolatedHelper(helper_path, error);
    if (!helper) return {TIsolatedEnd::kNotStarted, error};
    proto::TControl& control = helper->Control();
    control.done.store(0);
    if (request.report_bytes) std::memcpy(control.report, request.report, request.report_bytes);
    error = SendCall(helper->Socket(), message, pipe.ends[1], request.descriptors);
    if (error == 0) break;
    helper.reset();
    if (attempt > 0 || (error != EPIPE && error != ECONNRESET)) return {TIsolatedEnd::kNotStarted, error};
  }
  close(std::exchange(pipe.ends[1], -1));

  proto::TControl& control = helper->Control();
  std::vector<Byte> buffer(kReadBytes);
  Int64 reported = -1;
  const auto report = [&] {
    const Int64 done = control.done.load();
    if (done == reported || !watch.progress) return;
    reported = done;
    watch.progress(done);
  };
  bool pipe_open = true;
  TIsolatedEnd killed_for = TIsolatedEnd::kDone;  // kDone: not asked to kill
  Clock::time_point deadline = Clock::now() + watch.limit;
  TIsolatedResult result;
  bool helper_intact = true;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p[2] = {{helper->Socket(), POLLIN, 0}, {pipe_open ? in : -1, POLLIN, 0}};
    poll(p, 2, int(std::clamp(left, std::chrono::milliseconds(0), kTick).count()));
    if (pipe_open) pipe_open = Drain(in, buffer, watch);
    report();
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      proto::TReply reply;
      const ssize_t n = recv(helper->Socket(), &reply, sizeof reply, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n == ssize_t(sizeof reply)) {
        result = Translate(reply, killed_for);
      } else {
        // The helper itself died: its child went with it.
        helper_intact = false;
        result = {TIsolatedEnd::kCrashed, helper->End()};
      }
      break;
    }
    if (killed_for != TIsolatedEnd::kDone) {
      if (Clock::now() < deadline) continue;
      helper_intact = false;
      helper->End();
      result = {killed_for, 0};
      break;
    }
    if (watch.cancelled && watch.cancelled()) killed_for = TIsolatedEnd::kCancelled;
    else if (Clock::now() >= deadline) killed_for = TIsolatedEnd::kTimedOut;
    if (killed_for != TIsolatedEnd::kDone) {
      const char kill = proto::kKill;
      send(helper->Socket(), &kill, 1, MSG_NOSIGNAL);
      deadline = Clock::now() + kKillGrace;
    }
  }
  // What the child sent before its end is in the pipe now.
  if (pipe_open) Drain(in, buffer, watch);
  report();
  if (request.report_bytes) std::memcpy(request.report, control.report, request.report_bytes);
  if (helper_intact) GiveBackIsolatedHelper(helper_path, std::move(helper));
  return result;
}
