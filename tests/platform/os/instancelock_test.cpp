/*
 * Checks the lock that tells whether another instance is running: who holds it, where its file
 * lies, and the answer kept for the whole process.
 */
#include "platform/os/instancelock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

TEST(InstanceLock, SecondHolderSeesTheFirstUntilItIsGone) {
  const std::string name = "bw_lock_test_" + std::to_string(getpid());
  {
    TInstanceLock first(name);
    EXPECT_FALSE(first.HeldElsewhere());
    // Both holders live in one process, so the lock has to tell objects apart and not just
    // processes.
    TInstanceLock second(name);
    EXPECT_TRUE(second.HeldElsewhere());
  }
  TInstanceLock after(name);
  EXPECT_FALSE(after.HeldElsewhere());
  std::filesystem::remove(after.FileName());
}

TEST(InstanceLock, LivesInTheRuntimeFolder) {
  bwtest::TempDir runtime;
  // The value is copied before setenv, which may make the pointer from getenv invalid.
  const std::string saved = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  {
    TInstanceLock lock("named_lock");
    EXPECT_EQ(lock.FileName(), runtime.file("named_lock.lock"));
    EXPECT_TRUE(std::filesystem::exists(lock.FileName()));
  }
  if (saved.empty()) unsetenv("XDG_RUNTIME_DIR");
  else setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(InstanceLock, TheProcessWideAnswerStaysTheSame) {
  const std::string name = "bw_process_lock_" + std::to_string(getpid());
  EXPECT_FALSE(IsAnotherInstanceRunning(name));
  // The lock is still ours: a second ask does not find a stranger.
  EXPECT_FALSE(IsAnotherInstanceRunning(name));
  // The earlier calls keep their lock after returning, so a new object finds it taken.
  TInstanceLock other(name);
  EXPECT_TRUE(other.HeldElsewhere());
}

}  // namespace
