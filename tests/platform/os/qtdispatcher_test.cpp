// Synchronize in a Qt program: calls run on the GUI thread through its loop, and a GUI
// thread that joins a worker keeps delivering the calls the worker waits on.
#include "platform/os/qtdispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

class DispatcherScope {
 public:
  DispatcherScope() { SetSyncDispatcher(&dispatcher_); }
  ~DispatcherScope() { SetSyncDispatcher(nullptr); }

 private:
  TQtSyncDispatcher dispatcher_;
};

class CallingWorker : public TThread {
 public:
  CallingWorker(int calls, std::vector<bool>& on_gui) : calls_(calls), on_gui_(on_gui) {}
  ~CallingWorker() override {
    Terminate();
    WaitFor();
  }
  std::exception_ptr caught;

 protected:
  void Execute() override {
    for (int i = 0; i < calls_; ++i)
      Synchronize([this] { on_gui_.push_back(QThread::currentThread() == QCoreApplication::instance()->thread()); });
    try {
      Synchronize([] { throw std::runtime_error("refused"); });
    } catch (...) {
      caught = std::current_exception();
    }
  }

 private:
  int calls_;
  std::vector<bool>& on_gui_;
};

}  // namespace

TEST(TQtSyncDispatcher, CallsRunOnTheGuiThroughItsLoop) {
  DispatcherScope scope;
  std::vector<bool> on_gui;
  CallingWorker worker(3, on_gui);
  worker.Start();
  QElapsedTimer waited;
  waited.start();
  while (!worker.Ended() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(worker.Ended());
  EXPECT_EQ(on_gui, (std::vector<bool>{true, true, true}));
  ASSERT_TRUE(worker.caught) << "an exception of the call reaches the worker";
}

TEST(TQtSyncDispatcher, JoiningFromTheGuiDeliversTheWorkersCallsWithoutTheLoop) {
  DispatcherScope scope;
  std::vector<bool> on_gui;
  CallingWorker worker(50, on_gui);
  worker.Start();
  // No event loop turns here: without the join's own delivery this would never end.
  worker.WaitFor();
  EXPECT_EQ(on_gui, std::vector<bool>(50, true));
  EXPECT_TRUE(worker.caught);
}
