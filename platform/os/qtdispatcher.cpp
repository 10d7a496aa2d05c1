#include "platform/os/qtdispatcher.h"

#include <QThread>

#include <condition_variable>
#include <exception>

// One waiting call; shared, since the GUI thread may finish it after the worker has gone on.
struct TQtSyncDispatcher::TCall {
  const std::function<void()>* fn;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::exception_ptr error;
};

TQtSyncDispatcher::TQtSyncDispatcher() = default;

TQtSyncDispatcher::~TQtSyncDispatcher() {
  if (GetSyncDispatcher() == this) SetSyncDispatcher(nullptr);
}

void TQtSyncDispatcher::RunOnMainThread(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto call = std::make_shared<TCall>();
  call->fn = &fn;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(call);
  }
  // Events to the receiver die with it, so the loop never reaches a dispatcher that is gone.
  QMetaObject::invokeMethod(&receiver_, [this] { ProcessPending(); }, Qt::QueuedConnection);
  std::unique_lock lock(call->mutex);
  call->cv.wait(lock, [&] { return call->done; });
  if (call->error) std::rethrow_exception(call->error);
}

bool TQtSyncDispatcher::IsMainThread() const { return QThread::currentThread() == receiver_.thread(); }

void TQtSyncDispatcher::ProcessPending() {
  for (;;) {
    std::shared_ptr<TCall> call;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return;
      call = std::move(pending_.front());
      pending_.pop_front();
    }
    try {
      (*call->fn)();
    } catch (...) {
      call->error = std::current_exception();
    }
    std::lock_guard lock(call->mutex);
    call->done = true;
    call->cv.notify_all();
  }
}

void InstallQtSyncDispatcher() {
  static TQtSyncDispatcher dispatcher;
  SetSyncDispatcher(&dispatcher);
}
