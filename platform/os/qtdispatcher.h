// Synchronize for a Qt program: calls from worker threads run on the thread that made the
// dispatcher (the GUI thread) through its event loop.
#pragma once

#include <QObject>

#include "platform/core/thread.h"

class TQtSyncDispatcher : public TSyncDispatcher {
 public:
  TQtSyncDispatcher();  // on the GUI thread
  ~TQtSyncDispatcher() override;
  void RunOnMainThread(const std::function<void()>& fn) override;
  bool IsMainThread() const override;

 private:
  QObject receiver_;
};

// Makes a dispatcher on the calling thread and installs it for the rest of the process.
void InstallQtSyncDispatcher();
