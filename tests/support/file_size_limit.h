// Writes to files limited to a size, as on a volume that is nearly full: a write past the
// limit fails (EFBIG) instead of ending the process.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace bwtest {

// Runs body with every file write past limit bytes failing, then lifts the limit.
template <class Body>
void WithFileSizeLimit(rlim_t limit, Body body) {
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit tight = old;
  tight.rlim_cur = limit;
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  body();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
}

}  // namespace bwtest
