#include "platform/core/isolated_serve.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/core/isolated_protocol.h"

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

namespace proto = isolated_protocol;

namespace {

// The exit status of a child whose operation threw, answered outside 1 to 255, or is unknown.
constexpr int kWorkThrew = 255;

// Fresh memory costs the child a fault at the first write of each 4 KB page, and a fault is
// dear (under a hypervisor dearer still, as is every change of the page tables): the decoders
// begin by clearing objects of most of a megabyte, some 250 pages. In a 2 MB page of its own
// the whole of that costs one fault.
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
// The heap's stretch given large pages: the decoders' objects for identifying a file and
// unpacking its preview fit in it with room to spare.
constexpr size_t kLargeHeap = size_t(2) * kLargePage;

// Has what the child allocates next come from heap memory that starts on a 2 MB boundary and is
// advised to take large pages. Blocks up to a few megabytes then come from the heap rather than
// from mappings of their own (larger ones, a sensor's data, still do). Should the allocator place
// things otherwise than expected, the child merely pays its faults as before.
void PrepareHeap() {
#ifndef BW_SANITIZED
  mallopt(M_MMAP_THRESHOLD, int(2 * kLargeHeap));
  mallopt(M_TRIM_THRESHOLD, int(8 * kLargeHeap));
  // A block larger than any the free lists hold comes from the heap's untouched end.
  void* probe = malloc(kLargeHeap + kLargePage);
  if (!probe) return;
  const uintptr_t at = uintptr_t(probe);
  const uintptr_t boundary = (at + kLargePage - 1) & ~(kLargePage - 1);
  free(probe);
  // A spacer up to the boundary, kept till the child ends, so that the next blocks start there.
  if (boundary - at > 64 && !malloc(boundary - at - 32)) return;
  madvise(reinterpret_cast<void*>(boundary), kLargeHeap, MADV_HUGEPAGE);
#endif
}

// The faults that end a process, back to the system's own handling: a sanitizer's handlers
// in the helper report and end it, but in the child the fault is the call's end.
void RestoreFaultSignals() {
  sigset_t faults;
  sigemptyset(&faults);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(sig, &action, nullptr);
    sigaddset(&faults, sig);
  }
  sigprocmask(SIG_UNBLOCK, &faults, nullptr);
#ifdef BW_SANITIZED
  __sanitizer_set_death_callback(nullptr);
#endif
}

struct TCall {
  proto::TRequestHead head;
  std::string_view name, arguments;
  std::vector<int> fds;  // the pipe to the caller first
};

void CloseAll(std::vector<int>& fds) {
  for (int fd : fds) close(fd);
  fds.clear();
}

void Reply(proto::TReplyKind kind, int code) {
  const proto::TReply reply{kind, code};
  while (send(proto::kSocketFd, &reply, sizeof reply, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// Receives one message of up to size bytes with the descriptors that travel with it; answers
// its length (0 when the other end has gone, -1 on an error) and whether it came whole.
ssize_t ReceiveWithDescriptors(int socket, char* data, size_t size, std::vector<int>& fds, bool& whole) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (proto::kMaxDescriptors + 1))];
  iovec io{data, size};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = recvmsg(socket, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  fds.clear();
  if (n <= 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      fds.push_back(fd);
    }
  }
  whole = !(msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
  return n;
}

// The next message from the program: 1 with a call, 0 for anything else (a late kill), -1
// when the program has gone.
int Receive(std::vector<char>& buffer, TCall& call) {
  bool whole = false;
  const ssize_t n = ReceiveWithDescriptors(proto::kSocketFd, buffer.data(), buffer.size(), call.fds, whole);
  if (n <= 0) return -1;
  if (size_t(n) < sizeof call.head) {
    CloseAll(call.fds);
    return 0;
  }
  std::memcpy(&call.head, buffer.data(), sizeof call.head);
  const proto::TRequestHead& h = call.head;
  whole = whole && h.magic == proto::kMagic && h.version == proto::kVersion && h.name_bytes <= proto::kMaxName &&
          h.argument_bytes <= proto::kMaxArguments && h.report_bytes <= sizeof(proto::TControl::report) &&
          size_t(n) == sizeof h + h.name_bytes + h.argument_bytes && !call.fds.empty();
  if (!whole) {
    CloseAll(call.fds);
    Reply(proto::TReplyKind::kRefused, EPROTO);
    return 0;
  }
  call.name = std::string_view(buffer.data() + sizeof h, h.name_bytes);
  call.arguments = std::string_view(buffer.data() + sizeof h + h.name_bytes, h.argument_bytes);
  return 1;
}

// A call as the helper hands it to its worker: this, then the arguments, with the call's
// descriptors.
struct TWorkOrder {
  uint32_t operation = 0;
  uint32_t report_bytes = 0;
};

// The worker's answer to the helper.
struct TWorkAnswer {
  int code = 0;
  bool keep = false;  // an answer other than 0 that leaves the worker sound
};

// The worker: a child of the helper that runs calls one after another, each answered with its
// code once the call's descriptors are closed (so the caller has seen the last byte sent). It
// ends when the helper closes its end, and with the helper.
[[noreturn]] void RunWorker(std::span<const TIsolatedOperation> operations, int socket, proto::TControl& control,
                            pid_t helper) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != helper) _exit(kWorkThrew);
  // The program's end of the socket sees the helper's end closed only when the helper's
  // last copy of it is: the worker keeps none.
  close(proto::kSocketFd);
  // A damaged file is no reason for a core dump.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  RestoreFaultSignals();
  PrepareHeap();
  std::vector<char> buffer(sizeof(TWorkOrder) + proto::kMaxArguments);
  std::vector<int> fds;
  for (;;) {
    bool whole = false;
    const ssize_t n = ReceiveWithDescriptors(socket, buffer.data(), buffer.size(), fds, whole);
    if (n <= 0) _exit(0);
    TWorkOrder order;
    TWorkAnswer answer{kWorkThrew};
    int& code = answer.code;
    if (whole && size_t(n) >= sizeof order && !fds.empty()) {
      std::memcpy(&order, buffer.data(), sizeof order);
      if (order.operation < operations.size()) {
        const std::string_view arguments(buffer.data() + sizeof order, size_t(n) - sizeof order);
        const std::span<const int> handed(fds.data() + 1, fds.size() - 1);
        TIsolatedChild child(arguments, handed, control.report, order.report_bytes, control.done, fds[0]);
        try {
          code = operations[order.operation].run(child);
          answer.keep = code != 0 && child.KeepsWorker();
        } catch (...) {
          code = kWorkThrew;
        }
        if (code < 0 || code > 255) answer = {kWorkThrew};
      }
    }
    CloseAll(fds);
    if (send(socket, &answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer)) _exit(0);
  }
}

// A worker serves calls until one fails (but for answers its operation gave by design) or ends
// otherwise than by answering, or until this many have run: a damaged file may leave a decoder's memory in a state no later file should
// meet, and a library's leaks go with the process.
constexpr int kCallsPerWorker = 32;

class TWorkerProcess {
 public:
  ~TWorkerProcess() { End(); }

  bool Running() const { return pid_ > 0; }

  // Forks the worker; the descriptors of the call at hand are the helper's alone. False with
  // errno set when no process could be made.
  bool Start(std::span<const TIsolatedOperation> operations, proto::TControl& control, std::vector<int>& call_fds) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    const pid_t helper = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      close(pair[0]);
      CloseAll(call_fds);
      RunWorker(operations, pair[1], control, helper);
    }
    const int error = errno;
    close(pair[1]);
    if (pid < 0) {
      close(pair[0]);
      errno = error;
      return false;
    }
    pid_ = pid;
    socket_ = pair[0];
    calls_ = 0;
    return true;
  }

  // Hands the worker a call; false when it has gone.
  bool Hand(uint32_t operation, const TCall& call) {
    TWorkOrder order{operation, call.head.report_bytes};
    const int error = proto::SendWithDescriptors(
        socket_, {iovec{&order, sizeof order}, iovec{const_cast<char*>(call.arguments.data()), call.arguments.size()}},
        call.fds);
    errno = error;
    return error == 0;
  }

  // Waits for the call's answer, or for the worker's end, or kills it when the program asks
  // or goes; answers the reply.
  proto::TReply Await(bool& program_gone) {
    for (;;) {
      pollfd p[2] = {{proto::kSocketFd, POLLIN, 0}, {socket_, POLLIN, 0}};
      if (poll(p, 2, -1) <= 0) continue;
      if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        TWorkAnswer answer;
        ssize_t n;
        while ((n = recv(socket_, &answer, sizeof answer, 0)) < 0 && errno == EINTR) {
        }
        if (n == ssize_t(sizeof answer)) {
          if ((answer.code != 0 && !answer.keep) || ++calls_ >= kCallsPerWorker) End();
          return {proto::TReplyKind::kExited, answer.code};
        }
        return Reaped();
      }
      if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char message = 0;
      const ssize_t n = recv(proto::kSocketFd, &message, 1, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      program_gone = n <= 0;
      if (!program_gone && message != proto::kKill) continue;
      End();
      return {proto::TReplyKind::kKilled, 0};
    }
  }

  // Ends the worker, whatever it does.
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Reaped();
  }

 private:
  // Collects the gone worker's status as the call's end.
  proto::TReply Reaped() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    close(socket_);
    pid_ = -1;
    socket_ = -1;
    if (WIFSIGNALED(status)) return {proto::TReplyKind::kSignalled, WTERMSIG(status)};
    return {proto::TReplyKind::kExited, WIFEXITED(status) ? WEXITSTATUS(status) : kWorkThrew};
  }

  pid_t pid_ = -1;
  int socket_ = -1;
  int calls_ = 0;
};

bool StartedByTheProgram() {
  struct stat s {};
  int type = 0;
  socklen_t size = sizeof type;
  return fstat(proto::kSocketFd, &s) == 0 && S_ISSOCK(s.st_mode) &&
         getsockopt(proto::kSocketFd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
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

int ServeIsolatedCalls(std::span<const TIsolatedOperation> operations) {
  if (!StartedByTheProgram()) {
    std::fputs("This program serves the calls of the program that starts it, and is not run by hand.\n", stderr);
    return 2;
  }
  void* mapped = mmap(nullptr, sizeof(proto::TControl), PROT_READ | PROT_WRITE, MAP_SHARED, proto::kControlFd, 0);
  if (mapped == MAP_FAILED) return 1;
  auto& control = *static_cast<proto::TControl*>(mapped);
  TWorkerProcess worker;
  std::vector<char> buffer(sizeof(proto::TRequestHead) + proto::kMaxName + proto::kMaxArguments + 1);
  TCall call;
  for (;;) {
    const int got = Receive(buffer, call);
    if (got < 0) return 0;
    if (got == 0) continue;
    size_t operation = operations.size();
    for (size_t i = 0; i < operations.size(); ++i)
      if (operations[i].name == call.name) operation = i;
    if (operation == operations.size()) {
      CloseAll(call.fds);
      Reply(proto::TReplyKind::kRefused, ENOSYS);
      continue;
    }
    // A worker that went while idle (killed from outside) is replaced once.
    bool handed = false;
    int error = 0;
    for (int attempt = 0; attempt < 2 && !handed; ++attempt) {
      if (!worker.Running() && !worker.Start(operations, control, call.fds)) {
        error = errno;
        break;
      }
      handed = worker.Hand(uint32_t(operation), call);
      if (!handed) {
        error = errno;
        worker.End();
      }
    }
    // The worker's copies are its own: the pipe's end here would keep the caller from seeing
    // the call's last byte.
    CloseAll(call.fds);
    if (!handed) {
      Reply(proto::TReplyKind::kNotForked, error);
      continue;
    }
    bool program_gone = false;
    const proto::TReply reply = worker.Await(program_gone);
    if (program_gone) return 0;
    Reply(reply.kind, reply.code);
  }
}
