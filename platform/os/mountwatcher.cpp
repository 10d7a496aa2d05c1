#include "platform/os/mountwatcher.h"

TMountWatcher::TMountWatcher(TMountSource source, int interval_ms, QObject* parent)
    : QObject(parent), source_(std::move(source)), known_(Snapshot()) {
  timer_.setInterval(interval_ms);
  connect(&timer_, &QTimer::timeout, this, &TMountWatcher::Poll);
}

void TMountWatcher::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  // What came while the watcher was off is no arrival now.
  known_ = Snapshot();
  if (enabled) timer_.start();
  else timer_.stop();
}

std::set<std::string> TMountWatcher::Snapshot() const {
  std::set<std::string> mounts;
  for (const TMountEntry& entry : ReadMountTable(source_.TablePath)) mounts.insert(entry.MountPoint);
  return mounts;
}

void TMountWatcher::Poll() {
  const std::vector<TMountEntry> entries = ReadMountTable(source_.TablePath);
  std::set<std::string> now;
  for (const TMountEntry& entry : entries) {
    now.insert(entry.MountPoint);
    if (!known_.count(entry.MountPoint) && OnMountAdded) {
      known_.insert(entry.MountPoint);
      OnMountAdded(entry);
    }
  }
  // A mount that went can come again and is then new.
  known_ = std::move(now);
}
