#include "platform/core/isolated_helpers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace proto = isolated_protocol;

namespace {

// Descriptors are moved up here before they are given their places in the helper, so that
// neither lands on the other's place before it is moved.
constexpr int kAboveTheirPlaces = 16;

class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// posix_spawn's attributes and file actions, released however the start ends.
struct TSpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  TSpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

std::unique_ptr<TIsolatedHelperProcess> TIsolatedHelperProcess::Start(const std::string& path, int& error) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    error = errno;
    return nullptr;
  }
  TFd ours(pair[0]), low_theirs(pair[1]);
  TFd theirs(fcntl(low_theirs.get(), F_DUPFD_CLOEXEC, kAboveTheirPlaces));
  TFd control(memfd_create("isolated-control", MFD_CLOEXEC));
  if (theirs.get() < 0 || control.get() < 0 || ftruncate(control.get(), sizeof(proto::TControl)) != 0) {
    error = errno;
    return nullptr;
  }
  TFd high_control(fcntl(control.get(), F_DUPFD_CLOEXEC, kAboveTheirPlaces));
  void* mapped = mmap(nullptr, sizeof(proto::TControl), PROT_READ | PROT_WRITE, MAP_SHARED, control.get(), 0);
  if (high_control.get() < 0 || mapped == MAP_FAILED) {
    error = errno;
    return nullptr;
  }
  std::unique_ptr<TIsolatedHelperProcess> helper(new TIsolatedHelperProcess);
  helper->control_ = new (mapped) proto::TControl();

  // A clean process: the signals the program blocks or ignores are the system's again in the
  // helper, and it inherits no descriptor but its own two (and the standard ones, where a
  // sanitizer in it reports).
  TSpawnSetup setup;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), proto::kSocketFd);
  posix_spawn_file_actions_adddup2(&setup.actions, high_control.get(), proto::kControlFd);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, proto::kControlFd + 1);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  const int spawned = posix_spawn(&helper->pid_, path.c_str(), &setup.actions, &setup.attributes, argv, environ);
  if (spawned != 0) {
    helper->pid_ = -1;
    error = spawned;
    return nullptr;
  }
  helper->socket_ = ours.release();
  return helper;
}

int TIsolatedHelperProcess::End() {
  if (ended_) return 0;
  ended_ = true;
  kill(pid_, SIGKILL);
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  // Ended by SIGKILL may also be ours just now.
  return r == pid_ && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TIsolatedHelperProcess::~TIsolatedHelperProcess() {
  if (socket_ >= 0) close(socket_);
  if (pid_ > 0) End();
  if (control_) munmap(control_, sizeof(proto::TControl));
}

namespace {

// Helpers kept idle for each program: one for each calling thread the thumbnail grid runs at
// most, each a small process waiting on its socket.
// The count is read once: the system answers it from a file, which each call would open.
size_t KeptIdle() {
  static const size_t kept = std::max<size_t>(std::thread::hardware_concurrency(), 2);
  return kept;
}

struct TPool {
  std::mutex lock;
  std::map<std::string, std::vector<std::unique_ptr<TIsolatedHelperProcess>>> idle;
};

// Its idle helpers are ended with it: at the program's end, or when the plug-in that carries
// this code is unloaded.
TPool& Pool() {
  static TPool pool;
  return pool;
}

// A helper that died while idle (killed from outside) shows its socket closed.
bool Alive(const TIsolatedHelperProcess& helper) {
  pollfd p{helper.Socket(), POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

}  // namespace

std::unique_ptr<TIsolatedHelperProcess> TakeIsolatedHelper(const std::string& path, int& error) {
  for (;;) {
    std::unique_ptr<TIsolatedHelperProcess> helper;
    {
      TPool& pool = Pool();
      std::lock_guard<std::mutex> hold(pool.lock);
      auto& idle = pool.idle[path];
      if (idle.empty()) break;
      helper = std::move(idle.back());
      idle.pop_back();
    }
    if (Alive(*helper)) return helper;
  }
  return TIsolatedHelperProcess::Start(path, error);
}

void GiveBackIsolatedHelper(const std::string& path, std::unique_ptr<TIsolatedHelperProcess> helper) {
  {
    TPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    auto& idle = pool.idle[path];
    if (idle.size() < KeptIdle()) {
      idle.push_back(std::move(helper));
      return;
    }
  }
  // Ended outside the lock: the wait for its end holds up no other caller.
}
