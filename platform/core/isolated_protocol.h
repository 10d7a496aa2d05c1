// What the program and a helper process (isolated_call.h, isolated_serve.h) say to each other
// over the socket between them. Both sides are built from this one header; the version tells
// a helper of another build, which would read the arguments otherwise, to refuse the call.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

namespace isolated_protocol {

// The descriptors a helper is started with: its end of the socket, and the block it shares
// with the program for the whole of its life.
constexpr int kSocketFd = 3;
constexpr int kControlFd = 4;

constexpr uint32_t kMagic = 0x42574843;  // "BWHC"
constexpr uint32_t kVersion = 1;

// Names, arguments and descriptors a call can carry at most.
constexpr size_t kMaxName = 64;
constexpr size_t kMaxArguments = size_t(16) << 10;
constexpr size_t kMaxDescriptors = 8;

// A call: this head, then the operation's name, then its arguments, in one message; the
// descriptors travel with it, the pipe to the caller first.
struct TRequestHead {
  uint32_t magic = kMagic;
  uint32_t version = kVersion;
  uint32_t name_bytes = 0;
  uint32_t argument_bytes = 0;
  uint32_t report_bytes = 0;
};

// A message of this one byte, from the program while a call runs, has the helper kill the
// call's process; sent after the call's end, the helper drops it.
constexpr char kKill = 'K';

enum class TReplyKind : uint32_t {
  kExited,     // the call's process exited with code
  kSignalled,  // it died of signal code
  kKilled,     // it was killed when the program asked
  kNotForked,  // no process could be made for it (errno in code)
  kRefused,    // the request was not understood (errno in code)
};

struct TReply {
  TReplyKind kind = TReplyKind::kExited;
  int32_t code = 0;
};

// The block shared for the helper's life: the call's progress count and its report, which
// the program sets before the call and reads after it.
struct TControl {
  std::atomic<int64_t> done{0};
  alignas(64) unsigned char report[8192];
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the progress count is shared between processes");

// Sends one message of the parts given with the descriptors; 0 or errno. The program hands
// calls to the helper and the helper to its worker alike.
inline int SendWithDescriptors(int socket, std::initializer_list<iovec> parts, std::span<const int> fds) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (kMaxDescriptors + 1))] = {};
  if (fds.size() > kMaxDescriptors + 1) return EINVAL;
  msghdr msg{};
  msg.msg_iov = const_cast<iovec*>(parts.begin());
  msg.msg_iovlen = parts.size();
  msg.msg_control = control;
  msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
  std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
  for (;;) {
    if (sendmsg(socket, &msg, MSG_NOSIGNAL) >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace isolated_protocol
