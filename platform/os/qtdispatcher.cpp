#include "platform/os/qtdispatcher.h"

#include <QThread>

TQtSyncDispatcher::TQtSyncDispatcher() = default;

TQtSyncDispatcher::~TQtSyncDispatcher() {
  if (GetSyncDispatcher() == this) SetSyncDispatcher(nullptr);
}

void TQtSyncDispatcher::RunOnMainThread(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(&receiver_, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

bool TQtSyncDispatcher::IsMainThread() const {
  return QThread::currentThread() == receiver_.thread();
}

void InstallQtSyncDispatcher() {
  static TQtSyncDispatcher dispatcher;
  SetSyncDispatcher(&dispatcher);
}
