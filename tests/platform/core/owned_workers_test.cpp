// Workers kept by their owner: the owner's end cancels and joins them, their calls to the
// main thread stop reaching the owner, and the ended ones are freed when the next starts.
#include "platform/core/owned_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

class DispatcherScope {
 public:
  DispatcherScope() { SetSyncDispatcher(&dispatcher_); }
  ~DispatcherScope() { SetSyncDispatcher(nullptr); }
  TTestDispatcher* operator->() { return &dispatcher_; }

 private:
  TTestDispatcher dispatcher_;
};

// What a worker leaves behind for the test, which outlives it.
struct TTrace {
  std::atomic<int> reports{0};       // calls that reached the main thread
  std::atomic<bool> ended{false};    // Execute returned
  std::atomic<bool> freed{false};    // the object was destroyed
};

// Reports on the main thread over and over until it is told to stop, as a file operation
// reports after every file.
class ReportingWorker : public TThread {
 public:
  ReportingWorker(TTrace& trace, int reports) : trace_(trace), reports_(reports) {}
  ~ReportingWorker() override {
    Terminate();
    WaitFor();
    trace_.freed = true;
  }

 protected:
  void Execute() override {
    for (int i = 0; i < reports_ && !Terminated(); ++i) Synchronize([this] { ++trace_.reports; });
    trace_.ended = true;
  }

 private:
  TTrace& trace_;
  int reports_;
};

void WaitUntil(DispatcherScope& dispatcher, const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < give_up) dispatcher->ProcessMessages(5);
  ASSERT_TRUE(done());
}

}  // namespace

TEST(TOwnedWorkers, TheOwnersEndJoinsAWorkerWaitingOnTheMainThreadAndRunsNoMoreOfItsCalls) {
  DispatcherScope dispatcher;
  TTrace trace;
  int reports_at_end = 0;
  {
    TOwnedWorkers workers;
    workers.Start(std::make_unique<ReportingWorker>(trace, 1000000));
    WaitUntil(dispatcher, [&] { return trace.reports >= 3; });
    EXPECT_TRUE(workers.Running());
    reports_at_end = trace.reports;
    // The worker is now blocked on a report that no one has delivered: the join delivers it.
  }
  EXPECT_TRUE(trace.ended);
  EXPECT_TRUE(trace.freed);
  EXPECT_EQ(trace.reports, reports_at_end);
  EXPECT_EQ(dispatcher->ProcessMessages(0), 0) << "no call is left behind for a later loop";
}

TEST(TOwnedWorkers, ADisownedWorkersOnTerminateDoesNotRun) {
  DispatcherScope dispatcher;
  TTrace trace;
  std::atomic<int> terminated_reports{0};
  TOwnedWorkers workers;
  auto worker = std::make_unique<ReportingWorker>(trace, 1000000);
  worker->OnTerminate = [&](TThread*) { ++terminated_reports; };
  workers.Start(std::move(worker));
  WaitUntil(dispatcher, [&] { return trace.reports >= 1; });
  workers.CancelAndJoin();
  EXPECT_FALSE(workers.Running());
  EXPECT_TRUE(trace.freed);
  EXPECT_EQ(terminated_reports, 0);
}

TEST(TOwnedWorkers, AWorkerRunsToItsEndAndIsFreedWhenTheNextStarts) {
  DispatcherScope dispatcher;
  TTrace first, second;
  std::atomic<int> terminated_reports{0};
  TOwnedWorkers workers;
  auto worker = std::make_unique<ReportingWorker>(first, 3);
  worker->OnTerminate = [&](TThread*) { ++terminated_reports; };
  workers.Start(std::move(worker));
  WaitUntil(dispatcher, [&] { return !workers.Running(); });
  EXPECT_EQ(first.reports, 3);
  EXPECT_EQ(terminated_reports, 1);
  EXPECT_FALSE(first.freed) << "kept until the owner starts another or goes";
  workers.Start(std::make_unique<ReportingWorker>(second, 2));
  EXPECT_TRUE(first.freed);
  WaitUntil(dispatcher, [&] { return !workers.Running(); });
  EXPECT_EQ(second.reports, 2);
}

TEST(TOwnedWorkers, SeveralRunningWorkersAllEndWithTheOwner) {
  DispatcherScope dispatcher;
  TTrace traces[3];
  {
    TOwnedWorkers workers;
    for (TTrace& trace : traces) workers.Start(std::make_unique<ReportingWorker>(trace, 1000000));
    WaitUntil(dispatcher, [&] { return traces[0].reports > 0 && traces[1].reports > 0 && traces[2].reports > 0; });
  }
  for (const TTrace& trace : traces) {
    EXPECT_TRUE(trace.ended);
    EXPECT_TRUE(trace.freed);
  }
}
