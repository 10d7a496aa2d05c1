// Watches the mount table for new mounts, standing in for the desktop's drive-arrival
// notice: the table is read again on a timer and each mount point not seen before is
// reported once, on the thread that owns the watcher.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <set>
#include <string>

#include "platform/os/mounts.h"

class TMountWatcher : public QObject {
  Q_OBJECT
 public:
  // The mounts present now are known already: only later ones are reported.
  explicit TMountWatcher(TMountSource source = TMountSource(), int interval_ms = 1000, QObject* parent = nullptr);
  void SetEnabled(bool enabled);
  bool Enabled() const { return timer_.isActive(); }

  std::function<void(const TMountEntry& entry)> OnMountAdded;

  // Reads the table now (the timer calls this).
  void Poll();

 private:
  std::set<std::string> Snapshot() const;

  TMountSource source_;
  QTimer timer_;
  std::set<std::string> known_;
};
