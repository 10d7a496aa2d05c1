// Work run in a child of a helper program: its results reach the caller through the report,
// shared memory and the bytes it sends, and every way it can end (done, a failure answered,
// a crash, a hang, a cancel, a throw, no helper to run it) is told apart while the calling
// process lives on. A child or a helper killed in the middle of a call costs that call alone.
#include "platform/core/isolated_call.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/core/isolated_fixture_helper/isolated_fixture.h"

namespace {

using std::chrono::milliseconds;

const std::string kHelper = BW_ISOLATED_FIXTURE_HELPER;

TIsolatedResult Call(std::string_view operation, int argument = 0, const TIsolatedWatch& watch = {},
                     std::initializer_list<int> descriptors = {}, const std::string& helper = kHelper) {
  TFixtureReport report;
  return RunIsolated(helper, operation, argument, report, descriptors, watch);
}

struct EndCase {
  const char* name;
  const char* operation;
  int argument;
  milliseconds limit;
  TIsolatedEnd end;
  int code;
};

const EndCase kEnds[] = {
    {"done", "answer", 0, milliseconds(20000), TIsolatedEnd::kDone, 0},
    {"answers a failure", "answer", 7, milliseconds(20000), TIsolatedEnd::kFailed, 7},
    {"answers beyond an exit status", "answer", 256, milliseconds(20000), TIsolatedEnd::kFailed, 255},
    {"throws", "throw", 0, milliseconds(20000), TIsolatedEnd::kFailed, 255},
    {"segmentation fault", "raise", SIGSEGV, milliseconds(20000), TIsolatedEnd::kCrashed, SIGSEGV},
    {"bus error", "raise", SIGBUS, milliseconds(20000), TIsolatedEnd::kCrashed, SIGBUS},
    {"abort", "abort", 0, milliseconds(20000), TIsolatedEnd::kCrashed, SIGABRT},
    {"hang", "spin", 0, milliseconds(300), TIsolatedEnd::kTimedOut, 0},
    {"an operation the helper does not know", "no such operation", 0, milliseconds(20000),
     TIsolatedEnd::kNotStarted, ENOSYS},
};

class IsolatedEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(IsolatedEnds, EachEndIsToldApart) {
  const EndCase& c = GetParam();
  const auto start = std::chrono::steady_clock::now();
  const TIsolatedResult r = Call(c.operation, c.argument, TIsolatedWatch{c.limit, {}, {}, {}});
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

// Without its helper program no call can start, and the user reads why.
TEST(IsolatedCall, AMissingHelperProgramIsToldAsNotStarted) {
  const TIsolatedResult r = Call("answer", 0, {}, {}, "/nonexistent/folder/helper");
  EXPECT_EQ(int(r.end), int(TIsolatedEnd::kNotStarted));
  EXPECT_EQ(r.code, ENOENT);
  EXPECT_EQ(IsolatedEndReason(r, "the file", milliseconds(1000), 3, TIsolatedWhy{}),
            "the decoder cannot be started (No such file or directory)");
}

TEST(IsolatedCall, TheReportAndTheArgumentsReachTheChildAndTheReportComesBack) {
  TFixtureReport report;
  report.in = 21;
  const TIsolatedResult r = RunIsolated(kHelper, "twice", 5, report, {}, TIsolatedWatch{});
  ASSERT_EQ(int(r.end), int(TIsolatedEnd::kDone)) << r.code;
  EXPECT_EQ(report.out, 42);
  EXPECT_EQ(report.argument, 5);
}

TEST(IsolatedCall, WritesToSharedMemoryReachTheCaller) {
  TSharedMemory shared(1 << 20);
  ASSERT_NE(shared.Data(), nullptr);
  const TIsolatedResult r = Call("fill", 0, {}, {shared.Descriptor()});
  ASSERT_EQ(int(r.end), int(TIsolatedEnd::kDone)) << r.code;
  for (size_t i = 0; i < shared.Size(); i += 4093) EXPECT_EQ(shared.Data()[i], Byte(i * 7)) << i;
  EXPECT_EQ(shared.Data()[shared.Size() - 1], Byte((shared.Size() - 1) * 7));
}

TEST(IsolatedCall, ProgressIsReportedAndTheLastCountArrives) {
  std::vector<Int64> seen;
  const TIsolatedResult r = Call("count", 0, TIsolatedWatch{milliseconds(20000), {}, [&](Int64 n) { seen.push_back(n); }, {}});
  ASSERT_EQ(int(r.end), int(TIsolatedEnd::kDone));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 5);
  EXPECT_GE(seen.size(), 3u);  // the child took 150 ms: the watcher looked in between
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
}

TEST(IsolatedCall, CancelKillsTheChildAtOnce) {
  int polls = 0;
  const auto start = std::chrono::steady_clock::now();
  const TIsolatedResult r = Call("spin", 0, TIsolatedWatch{milliseconds(60000), [&] { return ++polls >= 3; }, {}, {}});
  EXPECT_EQ(int(r.end), int(TIsolatedEnd::kCancelled));
  EXPECT_EQ(polls, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
  EXPECT_EQ(int(Call("answer").end), int(TIsolatedEnd::kDone));
}

// The program's signal set-up (a fault ignored, signals blocked on the calling thread) does
// not reach the helper it starts: the child dies of the fault. The helper is reached through
// a path of its own, so that one is started under that set-up.
TEST(IsolatedCall, TheProgramsSignalSetUpDoesNotReachTheChild) {
  const std::string dir = ::testing::TempDir() + "/isolated_signals_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string helper = dir + "/helper";
  std::filesystem::remove(helper);
  std::filesystem::create_symlink(kHelper, helper);
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGSEGV, &ignore, &before), 0);
  sigset_t faults, mask_before;
  sigemptyset(&faults);
  sigaddset(&faults, SIGBUS);
  pthread_sigmask(SIG_BLOCK, &faults, &mask_before);
  const TIsolatedResult segv = Call("raise", SIGSEGV, {}, {}, helper);
  const TIsolatedResult bus = Call("raise", SIGBUS, {}, {}, helper);
  pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
  sigaction(SIGSEGV, &before, nullptr);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(int(segv.end), int(TIsolatedEnd::kCrashed));
  EXPECT_EQ(segv.code, SIGSEGV);
  EXPECT_EQ(int(bus.end), int(TIsolatedEnd::kCrashed));
  EXPECT_EQ(bus.code, SIGBUS);
}

// What the child sends arrives whole and in order, however the pipe cuts it: more than the
// pipe holds, so the child waits for the caller, and the last bytes after the child's end.
TEST(IsolatedCall, WhatTheChildSendsArrivesWholeAndInOrder) {
  std::vector<Byte> got;
  size_t pieces = 0;
  TIsolatedWatch watch;
  watch.received = [&](const Byte* data, size_t size) {
    got.insert(got.end(), data, data + size);
    ++pieces;
  };
  const TIsolatedResult r = Call("send", 0, watch);
  ASSERT_EQ(int(r.end), int(TIsolatedEnd::kDone)) << r.code;
  ASSERT_EQ(got.size(), kFixtureSendBytes);
  for (size_t i = 0; i < kFixtureSendBytes; ++i)
    if (got[i] != FixturePatternByte(i)) FAIL() << "byte " << i << " differs";
  EXPECT_GT(pieces, 1u);
}

// A child that sends and then crashes: what it sent still arrives, and the crash is told.
TEST(IsolatedCall, WhatWasSentBeforeACrashArrives) {
  std::vector<Byte> got;
  TIsolatedWatch watch;
  watch.received = [&](const Byte* data, size_t size) { got.insert(got.end(), data, data + size); };
  const TIsolatedResult r = Call("send then crash", 0, watch);
  EXPECT_EQ(int(r.end), int(TIsolatedEnd::kCrashed));
  EXPECT_EQ(got, (std::vector<Byte>{1, 2, 3}));
}

// Something outside kills the child, or the helper above it, in the middle of a call: that
// call ends as killed by the signal, and the next call works.
TEST(IsolatedCall, AProcessKilledMidCallIsFollowedByAWorkingCall) {
  for (bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "the helper" : "the child");
    TSharedMemory shared(sizeof(TFixturePids));
    ASSERT_NE(shared.Data(), nullptr);
    auto* pids = new (shared.Data()) TFixturePids();
    TIsolatedResult r;
    std::thread call([&] { r = Call("tell and spin", 0, TIsolatedWatch{milliseconds(30000), {}, {}, {}}, {shared.Descriptor()}); });
    std::atomic<pid_t>& victim = helper ? pids->helper : pids->child;
    const auto start = std::chrono::steady_clock::now();
    while (victim.load() == 0 && std::chrono::steady_clock::now() - start < milliseconds(20000)) usleep(1000);
    ASSERT_NE(victim.load(), 0);
    kill(victim.load(), SIGKILL);
    call.join();
    EXPECT_EQ(int(r.end), int(TIsolatedEnd::kCrashed));
    EXPECT_EQ(r.code, SIGKILL);
    TFixtureReport report;
    report.in = 4;
    const TIsolatedResult next = RunIsolated(kHelper, "twice", 1, report, {}, TIsolatedWatch{});
    EXPECT_EQ(int(next.end), int(TIsolatedEnd::kDone)) << next.code;
    EXPECT_EQ(report.out, 8);
  }
}

// The helper's child serves one call after another without a process made for each, and a
// call that fails retires it: no later call meets what a damaged file left in its memory. An
// answer the operation gives by design and says leaves the child sound keeps it.
TEST(IsolatedCall, AChildServesCallsUntilOneFails) {
  TSharedMemory shared(sizeof(TFixturePids));
  ASSERT_NE(shared.Data(), nullptr);
  auto* pids = new (shared.Data()) TFixturePids();
  const auto tell = [&](const char* operation, int code) {
    pids->child.store(0);
    const TIsolatedResult r = Call(operation, code, {}, {shared.Descriptor()});
    EXPECT_EQ(int(r.end), int(code == 0 ? TIsolatedEnd::kDone : TIsolatedEnd::kFailed));
    EXPECT_EQ(r.code, code);
    return pids->child.load();
  };
  const pid_t served = tell("tell", 0);
  ASSERT_NE(served, 0);
  EXPECT_EQ(kill(served, 0), 0) << "the child stays for the next call";
  EXPECT_EQ(tell("tell kept", 7), served) << "an answer that keeps the child";
  EXPECT_EQ(tell("tell", 0), served);
  const pid_t failed = tell("tell", 7);
  EXPECT_EQ(failed, served);
  EXPECT_NE(kill(failed, 0), 0) << "the child whose call failed is gone";
  EXPECT_NE(tell("tell", 0), failed);
}

// Threads calling at once (the thumbnail grid's loaders) each get their own answer.
TEST(IsolatedCall, ThreadsCallingAtOnceEachGetTheirOwnAnswer) {
  constexpr int kThreads = 8, kCalls = 10;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        TFixtureReport report;
        report.in = t * 1000 + i;
        const TIsolatedResult r = RunIsolated(kHelper, "twice", t, report, {}, TIsolatedWatch{});
        if (r.end != TIsolatedEnd::kDone || report.out != 2 * report.in || report.argument != t) ++wrong[size_t(t)];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
}

TEST(IsolatedCall, SharedMemoryOfNoSizeIsNone) {
  TSharedMemory none(0);
  EXPECT_EQ(none.Data(), nullptr);
  EXPECT_EQ(none.Size(), 0u);
}

}  // namespace
