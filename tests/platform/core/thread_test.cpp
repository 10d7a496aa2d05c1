/*
 * Tests worker threads, calls handed to the main thread, and the lock and event types. The test's
 * own thread plays the main thread: DispatcherScope installs a dispatcher, and queued calls run
 * when that thread waits in WaitFor or calls ProcessMessages. LambdaThread lets each test give the
 * worker's body as a lambda. Threads are created suspended, so handlers and flags are set before
 * Start.
 */
#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Installs a test dispatcher for one test and removes it again.
class DispatcherScope {
 public:
  DispatcherScope() { SetSyncDispatcher(&dispatcher_); }
  // Uninstalled before the member is destroyed, so the global pointer never outlives the
  // dispatcher. A later test relies on finding none installed.
  ~DispatcherScope() { SetSyncDispatcher(nullptr); }
  TTestDispatcher& operator*() { return dispatcher_; }
  TTestDispatcher* operator->() { return &dispatcher_; }

 private:
  TTestDispatcher dispatcher_;
};

class LambdaThread : public TThread {
 public:
  explicit LambdaThread(std::function<void(LambdaThread&)> body) : TThread(true), body_(std::move(body)) {}
  // The wait has to happen here and not in the base destructor: by then body_ would be gone and
  // Execute overridden no longer, while the worker might still be using both.
  ~LambdaThread() override {
    Terminate();
    WaitFor();
  }
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(LambdaThread&)> body_;
};

}  // namespace

TEST(TThread, SynchronizeRunsOnTheMainThreadWhileTheWorkerWaits) {
  DispatcherScope dispatcher;
  const auto main_id = std::this_thread::get_id();
  std::vector<std::string> order;
  std::thread::id ran_on;
  LambdaThread t([&](LambdaThread& self) {
    self.Synchronize([&] {
      ran_on = std::this_thread::get_id();
      order.push_back("sync");
    });
    order.push_back("after");  // only once the main thread ran the call
    self.ReturnValue = 7;
  });
  t.Start();
  // Were this a plain blocking wait, the worker would wait for the main thread and the main thread
  // for the worker, for ever.
  EXPECT_EQ(t.WaitFor(), 7) << "WaitFor on the main thread keeps serving Synchronize";
  EXPECT_EQ(ran_on, main_id);
  EXPECT_EQ(order, (std::vector<std::string>{"sync", "after"}));
  EXPECT_TRUE(t.Finished());
}

TEST(TThread, SynchronizeRaisesTheMainThreadsExceptionInTheWorker) {
  DispatcherScope dispatcher;
  std::string caught;
  LambdaThread t([&](LambdaThread& self) {
    try {
      self.Synchronize([] { throw std::runtime_error("from main"); });
    } catch (const std::exception& e) {
      caught = e.what();
    }
  });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(caught, "from main");
}

TEST(TThread, OnTerminateRunsOnTheMainThreadAndExecuteFailuresAreKept) {
  DispatcherScope dispatcher;
  const auto main_id = std::this_thread::get_id();
  std::thread::id terminate_on;
  LambdaThread t([](LambdaThread&) { throw std::runtime_error("worker failed"); });
  t.OnTerminate = [&](TThread*) { terminate_on = std::this_thread::get_id(); };
  t.Start();
  t.WaitFor();
  EXPECT_EQ(terminate_on, main_id);
  // The exception does not escape from the worker; it is kept as an exception pointer and can be
  // raised again in the waiting thread.
  ASSERT_TRUE(t.FatalException);
  EXPECT_THROW(std::rethrow_exception(t.FatalException), std::runtime_error);
}

TEST(TThread, FreeOnTerminateDeletesTheObject) {
  DispatcherScope dispatcher;
  TEvent gone(true, false);
  struct Watched : LambdaThread {
    TEvent* gone;
    Watched(TEvent* g) : LambdaThread([](LambdaThread&) {}), gone(g) {}
    // Signals from the destructor, so the event proves the deletion itself and not just the end of
    // Execute. The event lives in the test and outlasts the object.
    ~Watched() override { gone->SetEvent(); }
  };
  auto* t = new Watched(&gone);
  bool terminated = false;
  t->OnTerminate = [&](TThread*) { terminated = true; };
  // From Start on the object deletes itself, so the test neither deletes it nor touches the
  // pointer again.
  t->FreeOnTerminate = true;
  t->Start();
  while (gone.WaitFor(10) != wrSignaled) dispatcher->ProcessMessages(10);
  EXPECT_TRUE(terminated);
}

TEST(TThread, DestructorAsksTheWorkerToStopAndWaits) {
  // The worker spins until it is told to stop. Leaving the scope must both ask and wait, or the
  // flag could still be false at the check.
  std::atomic<bool> saw_terminate{false};
  {
    LambdaThread t([&](LambdaThread& self) {
      while (!self.Terminated()) std::this_thread::yield();
      saw_terminate = true;
    });
    t.Start();
  }
  EXPECT_TRUE(saw_terminate);
}

TEST(Synchronize, WithoutADispatcherRunsAtOnce) {
  ASSERT_EQ(GetSyncDispatcher(), nullptr);
  int ran = 0;
  Synchronize([&] { ++ran; });
  QueueOnMainThread([&] { ++ran; });
  EXPECT_EQ(ran, 2);
}

TEST(QueueOnMainThread, RunsLaterInOrder) {
  DispatcherScope dispatcher;
  std::vector<int> order;
  std::thread worker([&] {
    QueueOnMainThread([&] { order.push_back(1); });
    QueueOnMainThread([&] { order.push_back(2); });
  });
  // The join returns although neither call has run, which shows that queueing does not block the
  // worker as Synchronize does.
  worker.join();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(dispatcher->ProcessMessages(), 2);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(TCriticalSection, IsRecursiveAndExcludesOtherThreads) {
  TCriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter()) << "the owner may enter again";
  bool other_got_it = true;
  std::thread([&] { other_got_it = cs.TryEnter(); }).join();
  EXPECT_FALSE(other_got_it);
  // Entered twice, so it must be left twice before another thread can get in.
  cs.Leave();
  cs.Leave();
  std::thread([&] {
    other_got_it = cs.TryEnter();
    if (other_got_it) cs.Leave();
  }).join();
  EXPECT_TRUE(other_got_it);
}

TEST(TEvent, ManualStaysSetAutoResetsAfterOneWait) {
  TEvent manual(true, false);
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);

  TEvent automatic(false, true);
  EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
  EXPECT_EQ(automatic.WaitFor(0), wrTimeout);
  std::thread setter([&] { automatic.SetEvent(); });
  // Works whichever thread comes first: an event set before the wait stays set until a wait takes
  // it.
  EXPECT_EQ(automatic.WaitFor(-1), wrSignaled);
  setter.join();
}
