// Synchronize for a Qt program: calls from worker threads run on the thread that made the
// dispatcher (the GUI thread). They wait in a queue of their own, drained by the event loop
// and also by ProcessPending, so that the GUI thread, while it joins a worker
// (TThread::WaitFor), keeps delivering the calls that worker waits on without running any
// other event.
#pragma once

#include <QObject>

#include <deque>
#include <memory>
#include <mutex>

#include "platform/core/thread.h"

class TQtSyncDispatcher : public TSyncDispatcher {
 public:
  TQtSyncDispatcher();  // on the GUI thread
  ~TQtSyncDispatcher() override;
  void RunOnMainThread(const std::function<void()>& fn) override;
  bool IsMainThread() const override;
  void ProcessPending() override;

 private:
  struct TCall;
  std::mutex mutex_;
  std::deque<std::shared_ptr<TCall>> pending_;
  QObject receiver_;
};

// Makes a dispatcher on the calling thread and installs it for the rest of the process.
void InstallQtSyncDispatcher();
