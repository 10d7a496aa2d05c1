// What the isolated calls' tests and their helper program share.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>

#include "platform/core/types.h"

struct TFixtureReport {
  int in = 0, out = 0, argument = 0;
};

struct TFixturePids {
  std::atomic<pid_t> helper{0}, child{0};
};

// More than the pipe holds, so that the child waits for the caller.
inline constexpr size_t kFixtureSendBytes = size_t(5) << 20;
inline Byte FixturePatternByte(size_t i) { return Byte(i * 31 / 7); }
