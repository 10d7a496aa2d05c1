// The camera detection's looks, seen from outside: a look reads the simulated camera list
// last, so a finished read of that file (closed without a write) ends a look. A camera that
// is there during the detection's first look is no arrival, and on a loaded machine the
// camera library may take seconds over that look: tests wait for its end instead of a while.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

class TCameraListReads {
 public:
  explicit TCameraListReads(const std::string& list) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, list.c_str(), IN_CLOSE_NOWRITE) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~TCameraListReads() {
    if (fd_ >= 0) ::close(fd_);
  }
  TCameraListReads(const TCameraListReads&) = delete;
  TCameraListReads& operator=(const TCameraListReads&) = delete;

  bool Watching() const { return fd_ >= 0; }
  // True when the list was read through since the watch began or since the last call.
  bool Read() {
    alignas(inotify_event) char events[4096];
    bool read = false;
    while (fd_ >= 0 && ::read(fd_, events, sizeof events) > 0) read = true;
    return read;
  }

 private:
  int fd_;
};
