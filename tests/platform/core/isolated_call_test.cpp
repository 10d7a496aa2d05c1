// Work run in a forked child: its results reach the parent through shared memory, and every
// way it can end (done, a failure answered, a crash, a hang, a cancel, a throw) is told apart
// while the calling process lives on.
#include "platform/core/isolated_call.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
int Spin(TIsolatedChild& child) {
  for (;;) child.done.fetch_add(1, std::memory_order_relaxed);
}

const EndCase kEnds[] = {
    {"done", [](TIsolatedChild&) { return 0; }, milliseconds(20000), TIsolatedEnd::kDone, 0},
    {"answers a failure", [](TIsolatedChild&) { return 7; }, milliseconds(20000), TIsolatedEnd::kFailed, 7},
    {"answers beyond an exit status", [](TIsolatedChild&) { return 256; }, milliseconds(20000),
     TIsolatedEnd::kFailed, 255},
    {"throws", [](TIsolatedChild&) -> int { throw std::runtime_error("x"); }, milliseconds(20000),
     TIsolatedEnd::kFailed, 255},
    {"segmentation fault", [](TIsolatedChild&) { return raise(SIGSEGV); }, milliseconds(20000),
     TIsolatedEnd::kCrashed, SIGSEGV},
    {"bus error", [](TIsolatedChild&) { return raise(SIGBUS); }, milliseconds(20000), TIsolatedEnd::kCrashed,
     SIGBUS},
    {"abort", [](TIsolatedChild&) -> int { abort(); }, milliseconds(20000), TIsolatedEnd::kCrashed, SIGABRT},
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
      [&](TIsolatedChild&) {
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
      [](TIsolatedChild& child) {
        for (int i = 1; i <= 5; ++i) {
          usleep(30000);
          child.done.store(i);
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
  const TIsolatedResult r = RunIsolated([](TIsolatedChild&) { return raise(SIGSEGV); }, TIsolatedWatch{});
  sigaction(SIGSEGV, &before, nullptr);
  EXPECT_EQ(int(r.end), int(TIsolatedEnd::kCrashed));
  EXPECT_EQ(r.code, SIGSEGV);
  EXPECT_EQ(flag.Data()[0], 0);
}

// What the child sends arrives whole and in order, however the pipe cuts it: more than the
// pipe holds, so the child waits for the caller, and the last bytes after the child's end.
TEST(IsolatedCall, WhatTheChildSendsArrivesWholeAndInOrder) {
  constexpr size_t kBytes = size_t(5) << 20;
  std::vector<Byte> got;
  size_t pieces = 0;
  TIsolatedWatch watch;
  watch.received = [&](const Byte* data, size_t size) {
    got.insert(got.end(), data, data + size);
    ++pieces;
  };
  const TIsolatedResult r = RunIsolated(
      [](TIsolatedChild& child) {
        std::vector<Byte> block(size_t(300) << 10);
        for (size_t sent = 0; sent < kBytes;) {
          const size_t n = std::min(block.size(), kBytes - sent);
          for (size_t i = 0; i < n; ++i) block[i] = Byte((sent + i) * 31 / 7);
          if (!child.Send(block.data(), n)) return 9;
          sent += n;
        }
        return 0;
      },
      watch);
  ASSERT_EQ(int(r.end), int(TIsolatedEnd::kDone)) << r.code;
  ASSERT_EQ(got.size(), kBytes);
  for (size_t i = 0; i < kBytes; ++i)
    if (got[i] != Byte(i * 31 / 7)) FAIL() << "byte " << i << " differs";
  EXPECT_GT(pieces, 1u);
}

// A child that sends and then crashes: what it sent still arrives, and the crash is told.
TEST(IsolatedCall, WhatWasSentBeforeACrashArrives) {
  std::vector<Byte> got;
  TIsolatedWatch watch;
  watch.received = [&](const Byte* data, size_t size) { got.insert(got.end(), data, data + size); };
  const TIsolatedResult r = RunIsolated(
      [](TIsolatedChild& child) {
        const Byte bytes[3] = {1, 2, 3};
        child.Send(bytes, 3);
        return raise(SIGSEGV);
      },
      watch);
  EXPECT_EQ(int(r.end), int(TIsolatedEnd::kCrashed));
  EXPECT_EQ(got, (std::vector<Byte>{1, 2, 3}));
}

TEST(IsolatedCall, SharedMemoryOfNoSizeIsNone) {
  TSharedMemory none(0);
  EXPECT_EQ(none.Data(), nullptr);
  EXPECT_EQ(none.Size(), 0u);
}

}  // namespace
