/*
 * The lock lives as long as its TInstanceLock keeps the descriptor open, so
 * IsAnotherInstanceRunning stores one per name in a static map.
 */
#include "platform/os/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/os/runtimefolder.h"

TInstanceLock::TInstanceLock(const std::string& name)
    : file_name_(RuntimeFolder() + "/" + name + ".lock") {
  fd_ = ::open(file_name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;  // nowhere to lock: behave as the only instance
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  // Any other flock error counts as not held, like a failed open.
  held_elsewhere_ = rc != 0 && errno == EWOULDBLOCK;
}

TInstanceLock::~TInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool IsAnotherInstanceRunning(const std::string& name) {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<TInstanceLock>> locks;
  std::lock_guard lock(guard);
  auto& held = locks[name];
  // A second object for the same name would open the file anew and collide with this process's own
  // lock.
  if (!held) held = std::make_unique<TInstanceLock>(name);
  return held->HeldElsewhere();
}
