// A helper program for the isolated calls' own tests: operations that end in each of the
// ways a decoder can, and that use each road a result takes back to the caller.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/core/isolated_call.h"
#include "platform/core/isolated_serve.h"
#include "tests/platform/core/isolated_fixture_helper/isolated_fixture.h"

namespace {

int Answer(TIsolatedChild& child) {
  int code = 0;
  return child.Arguments(code) ? code : 99;
}

int Throw(TIsolatedChild&) { throw std::runtime_error("thrown in the child"); }

int Raise(TIsolatedChild& child) {
  int sig = 0;
  if (!child.Arguments(sig)) return 99;
  return raise(sig);
}

int Abort(TIsolatedChild&) { abort(); }

// Spins without end, as a decoder caught in a loop does.
int Spin(TIsolatedChild& child) {
  for (;;) child.done.fetch_add(1, std::memory_order_relaxed);
}

// Fills the block handed over with the pattern the test reads back.
int Fill(TIsolatedChild& child) {
  const auto block = TSharedMemory::Attach(child.Descriptor(0));
  if (!block) return 98;
  for (size_t i = 0; i < block->Size(); ++i) block->Data()[i] = Byte(i * 7);
  return 0;
}

int Twice(TIsolatedChild& child) {
  TFixtureReport* report = child.Report<TFixtureReport>();
  if (!report) return 97;
  report->out = report->in * 2;
  int argument = 0;
  if (!child.Arguments(argument)) return 99;
  report->argument = argument;
  return 0;
}

int Count(TIsolatedChild& child) {
  for (int i = 1; i <= 5; ++i) {
    usleep(30000);
    child.done.store(i);
  }
  return 0;
}

int SendPattern(TIsolatedChild& child) {
  std::vector<Byte> block(size_t(300) << 10);
  for (size_t sent = 0; sent < kFixtureSendBytes;) {
    const size_t n = std::min(block.size(), kFixtureSendBytes - sent);
    for (size_t i = 0; i < n; ++i) block[i] = FixturePatternByte(sent + i);
    if (!child.Send(block.data(), n)) return 9;
    sent += n;
  }
  return 0;
}

int SendThenCrash(TIsolatedChild& child) {
  const Byte bytes[3] = {1, 2, 3};
  child.Send(bytes, 3);
  return raise(SIGSEGV);
}

// Tells the caller which processes run it, in the block handed over, and answers the code
// it was given.
int Tell(TIsolatedChild& child) {
  const auto block = TSharedMemory::Attach(child.Descriptor(0));
  if (!block || block->Size() < sizeof(TFixturePids)) return 98;
  auto* pids = reinterpret_cast<TFixturePids*>(block->Data());
  pids->helper.store(getppid());
  pids->child.store(getpid());
  return Answer(child);
}

// Tells, and answers as one that leaves the worker sound.
int TellKept(TIsolatedChild& child) {
  child.KeepWorker();
  return Tell(child);
}

// Tells, then spins: the test kills one of the processes.
int TellAndSpin(TIsolatedChild& child) {
  if (const int code = Tell(child)) return code;
  return Spin(child);
}

const TIsolatedOperation kOperations[] = {
    {"answer", Answer}, {"throw", Throw},       {"raise", Raise},
    {"abort", Abort},   {"spin", Spin},         {"fill", Fill},
    {"twice", Twice},   {"count", Count},       {"send", SendPattern},
    {"send then crash", SendThenCrash},         {"tell and spin", TellAndSpin},
    {"tell", Tell},     {"tell kept", TellKept},
};

}  // namespace

int main() { return ServeIsolatedCalls(kOperations); }
