#include "platform/core/isolated_serve.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Where the kernel cannot tell of a child's end through a descriptor, the helper looks this
// often.
constexpr int kNapMs = 1;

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

// The next message from the program: 1 with a call, 0 for anything else (a late kill), -1
// when the program has gone.
int Receive(std::vector<char>& buffer, TCall& call) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (proto::kMaxDescriptors + 1))];
  iovec io{buffer.data(), buffer.size()};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = recvmsg(proto::kSocketFd, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (n <= 0) return -1;
  call.fds.clear();
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      call.fds.push_back(fd);
    }
  }
  if (size_t(n) < sizeof call.head) {
    CloseAll(call.fds);
    return 0;
  }
  std::memcpy(&call.head, buffer.data(), sizeof call.head);
  const proto::TRequestHead& h = call.head;
  const bool whole = !(msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && h.magic == proto::kMagic &&
                     h.version == proto::kVersion && h.name_bytes <= proto::kMaxName &&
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

[[noreturn]] void RunChild(const TIsolatedOperation& operation, const TCall& call, proto::TControl& control,
                           pid_t helper) {
  // Should the helper go, so does the child.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != helper) _exit(kWorkThrew);
  // The program's end of the socket sees the helper's end closed only when the helper's
  // last copy of it is: the child keeps none.
  close(proto::kSocketFd);
  // A damaged file is no reason for a core dump.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  RestoreFaultSignals();
  PrepareHeap();
  const std::span<const int> handed(call.fds.data() + 1, call.fds.size() - 1);
  TIsolatedChild child(call.arguments, handed, control.report, call.head.report_bytes, control.done, call.fds[0]);
  int code = kWorkThrew;
  try {
    code = operation.run(child);
  } catch (...) {
    code = kWorkThrew;
  }
  if (code < 0 || code > 255) code = kWorkThrew;
  _exit(code);
}

// Waits for the child's end, or kills it when the program asks or goes; answers the reply.
proto::TReply Await(pid_t pid, bool& program_gone) {
  const int handle = int(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (handle >= 0) close(handle);
      if (WIFSIGNALED(status)) return {proto::TReplyKind::kSignalled, WTERMSIG(status)};
      return {proto::TReplyKind::kExited, WIFEXITED(status) ? WEXITSTATUS(status) : kWorkThrew};
    }
    pollfd p[2] = {{proto::kSocketFd, POLLIN, 0}, {handle, POLLIN, 0}};
    if (poll(p, handle >= 0 ? 2 : 1, handle >= 0 ? -1 : kNapMs) <= 0) continue;
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char message = 0;
    const ssize_t n = recv(proto::kSocketFd, &message, 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    program_gone = n <= 0;
    if (!program_gone && message != proto::kKill) continue;
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (handle >= 0) close(handle);
    return {proto::TReplyKind::kKilled, 0};
  }
}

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
  const pid_t self = getpid();
  std::vector<char> buffer(sizeof(proto::TRequestHead) + proto::kMaxName + proto::kMaxArguments + 1);
  TCall call;
  for (;;) {
    const int got = Receive(buffer, call);
    if (got < 0) return 0;
    if (got == 0) continue;
    const TIsolatedOperation* operation = nullptr;
    for (const TIsolatedOperation& o : operations)
      if (o.name == call.name) operation = &o;
    if (!operation) {
      CloseAll(call.fds);
      Reply(proto::TReplyKind::kRefused, ENOSYS);
      continue;
    }
    const pid_t pid = fork();
    if (pid == 0) RunChild(*operation, call, control, self);
    const int error = errno;
    // The child's copies are its own: the pipe's end here would keep the caller from seeing
    // the child's last byte.
    CloseAll(call.fds);
    if (pid < 0) {
      Reply(proto::TReplyKind::kNotForked, error);
      continue;
    }
    bool program_gone = false;
    const proto::TReply reply = Await(pid, program_gone);
    if (program_gone) return 0;
    Reply(reply.kind, reply.code);
  }
}
