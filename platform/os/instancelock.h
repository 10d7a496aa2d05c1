// A named, process-wide lock standing in for a named mutex: an exclusive lock on a file in
// the runtime folder. The system releases it when the process ends, also after a crash, so
// a stale lock never blocks the next start.
#pragma once

#include <string>

class TInstanceLock {
 public:
  explicit TInstanceLock(const std::string& name);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // True when another process held the lock when this object was made.
  bool HeldElsewhere() const { return held_elsewhere_; }
  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
  int fd_ = -1;
  bool held_elsewhere_ = false;
};

// Takes the lock for the rest of the process's life and answers whether another process
// held it first. Later calls with the same name answer what the first call found.
bool IsAnotherInstanceRunning(const std::string& name);
