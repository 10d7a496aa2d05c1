/*
 * Asks ListCameras at intervals on its own thread and compares ports with the last look. mutex_
 * guards the flags that Run shares with the owner's calls, and arrivals reach the handler through
 * a queued call to Deliver. Destruction sets stop_, wakes the thread and joins it.
 */
#include "platform/os/camerawatcher.h"

#include <QMetaObject>
#include <algorithm>

TCameraWatcher::TCameraWatcher(int interval_ms, QObject* parent) : QObject(parent), interval_ms_(interval_ms) {
  thread_ = std::thread(&TCameraWatcher::Run, this);
}

TCameraWatcher::~TCameraWatcher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TCameraWatcher::SetEnabled(bool enabled) {
  {
    std::lock_guard lock(mutex_);
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // What came while the watcher was off is no arrival now.
    first_look_ = true;
  }
  wake_.notify_all();
}

bool TCameraWatcher::Enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void TCameraWatcher::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (!enabled_) {
      wake_.wait(lock, [this] { return stop_ || enabled_; });
      continue;
    }
    // Detection runs unlocked so that SetEnabled and Enabled need not wait for it; both flags are
    // checked again afterwards.
    lock.unlock();
    const std::vector<TCameraInfo> cameras = ListCameras();
    lock.lock();
    if (stop_) break;
    if (!enabled_) continue;
    std::vector<TCameraInfo> added;
    std::vector<std::string> ports;
    for (const TCameraInfo& camera : cameras) {
      ports.push_back(camera.Port);
      if (!first_look_ && std::find(known_ports_.begin(), known_ports_.end(), camera.Port) == known_ports_.end())
        added.push_back(camera);
    }
    // Replaced, not merged: a camera missing at one look is reported when its port returns.
    known_ports_ = std::move(ports);
    first_look_ = false;
    if (!added.empty()) {
      // Queued to the owner's thread; the watcher outlives the call or the call is dropped
      // with it.
      QMetaObject::invokeMethod(this, [this, added] { Deliver(added); }, Qt::QueuedConnection);
    }
    // Only stop_ cuts this wait short; switching takes effect after it.
    wake_.wait_for(lock, std::chrono::milliseconds(interval_ms_), [this] { return stop_; });
  }
}

void TCameraWatcher::Deliver(const std::vector<TCameraInfo>& added) {
  if (!Enabled()) return;
  for (const TCameraInfo& camera : added)
    if (OnCameraAdded) OnCameraAdded(camera);
}
