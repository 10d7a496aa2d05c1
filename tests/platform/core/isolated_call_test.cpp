// Work run in a forked child: its results reach the parent through shared memory, and every
// way it can end (done, a failure answered, a crash, a hang, a cancel, a throw) is told apart
// while the calling process lives on.
#include "platform/core/isolated_call.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct EndCase {
  const char* name;
  TIsolatedWork work;
  milliseconds limit;
  TIsolatedEnd end;
  int code;
};

// Spins without end, as a decoder caught in a loop does.
int Spin(std::atomic<Int64>& done) {
  for (;;) done.fetch_add(1, std::memory_order_relaxed);
}

const EndCase kEnds[] = {
    {"done", [](std::atomic<Int64>&) { return 0; }, milliseconds(20000), TIsolatedEnd::kDone, 0},
    {"answers a failure", [](std::atomic<Int64>&) { return 7; }, milliseconds(20000), TIsolatedEnd::kFailed, 7},
    {"answers beyond an exit status", [](std::atomic<Int64>&) { return 256; }, milliseconds(20000),
     TIsolatedEnd::kFailed, 255},
    {"throws", [](std::atomic<Int64>&) -> int { throw std::runtime_error("x"); }, milliseconds(20000),
     TIsolatedEnd::kFailed, 255},
    {"segmentation fault", [](std::atomic<Int64>&) { return raise(SIGSEGV); }, milliseconds(20000),
     TIsolatedEnd::kCrashed, SIGSEGV},
    {"bus error", [](std::atomic<Int64>&) { return raise(SIGBUS); }, milliseconds(20000), TIsolatedEnd::kCrashed,
     SIGBUS},
    {"abort", [](std::atomic<Int64>&) -> int { abort(); }, milliseconds(20000), TIsolatedEnd::kCrashed, SIGABRT},
    {"hang", Spin, milliseconds(300), TIsolatedEnd::kTimedOut, 0},
};

class IsolatedEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(IsolatedEnds, EachEndIsToldApart) {
  const EndCase& c = GetParam();
  const auto start = std::chrono::steady_clock::now();
  const TIsolatedResult r = RunIsolated(c.work, TIsolatedWatch{c.limit, {}, {}});
  EXPECT_EQ(int(r.end), int(c.end));
  EXPECT_EQ(r.code, c.code);
  // A child killed at its limit is ended then, not much later.
  EXPECT_LT(std::chrono::steady_clock::now() - start, c.limit + milliseconds(5000));
}

INSTANTIATE_TEST_SUITE_P(Ends, IsolatedEnds, ::testing::ValuesIn(kEnds), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(IsolatedCall, WritesToSharedMemoryReachTheParentAndPrivateOnesDoNot) {
  TSharedMemory shared(1 << 20);
  ASSERT_NE(shared.Data(), nullptr);
  std::vector<Byte> private_copy(16, 0);
  const TIsolatedResult r = RunIsolated(
      [&](std::atomic<Int64>&) {
        for (size_t i = 0; i < shared.Size(); ++i) shared.Data()[i] = Byte(i * 7);
        private_copy[0] = 9;
        return 0;
      },
      TIsolatedWatch{});
  ASSERT_EQ(int(r.end), int(TIsolatedEnd::kDone));
  for (size_t i = 0; i < shared.Size(); i += 4093) EXPECT_EQ(shared.Data()[i], Byte(i * 7)) << i;
  EXPECT_EQ(shared.Data()[shared.Size() - 1], Byte((shared.Size() - 1) * 7));
  EXPECT_EQ(private_copy[0], 0);
}

TEST(IsolatedCall, ProgressIsReportedAndTheLastCountArrives) {
  std::vector<Int64> seen;
  const TIsolatedResult r = RunIsolated(
      [](std::atomic<Int64>& done) {
        for (int i = 1; i <= 5; ++i) {
          usleep(30000);
          done.store(i);
        }
        return 0;
      },
      TIsolatedWatch{milliseconds(20000), {}, [&](Int64 n) { seen.push_back(n); }});
  ASSERT_EQ(int(r.end), int(TIsolatedEnd::kDone));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 5);
  EXPECT_GE(seen.size(), 3u);  // the child took 150 ms: the watcher looked in between
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
}

TEST(IsolatedCall, CancelKillsTheChildAtOnce) {
  int polls = 0;
  const auto start = std::chrono::steady_clock::now();
  const TIsolatedResult r = RunIsolated(Spin, TIsolatedWatch{milliseconds(60000), [&] { return ++polls >= 3; }, {}});
  EXPECT_EQ(int(r.end), int(TIsolatedEnd::kCancelled));
  EXPECT_EQ(polls, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
}

// A handler the program installed (a crash reporter) does not turn the child's fault into a
// clean end: the child dies of the fault.
TSharedMemory* g_handler_ran = nullptr;
void SwallowingHandler(int) {
  g_handler_ran->Data()[0] = 1;
  _exit(0);
}

TEST(IsolatedCall, TheProgramsFaultHandlerDoesNotRunInTheChild) {
  TSharedMemory flag(1);
  ASSERT_NE(flag.Data(), nullptr);
  g_handler_ran = &flag;
  struct sigaction mine {}, before {};
  mine.sa_handler = SwallowingHandler;
  ASSERT_EQ(sigaction(SIGSEGV, &mine, &before), 0);
  const TIsolatedResult r = RunIsolated([](std::atomic<Int64>&) { return raise(SIGSEGV); }, TIsolatedWatch{});
  sigaction(SIGSEGV, &before, nullptr);
  EXPECT_EQ(int(r.end), int(TIsolatedEnd::kCrashed));
  EXPECT_EQ(r.code, SIGSEGV);
  EXPECT_EQ(flag.Data()[0], 0);
}

TEST(IsolatedCall, SharedMemoryOfNoSizeIsNone) {
  TSharedMemory none(0);
  EXPECT_EQ(none.Data(), nullptr);
  EXPECT_EQ(none.Size(), 0u);
}

}  // namespace
