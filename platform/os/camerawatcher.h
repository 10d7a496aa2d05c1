// Watches for cameras being connected by asking the camera library for the connected
// cameras every few seconds, on a thread of its own (the library's detection reads every
// driver and may take a while). Each camera whose port was not there at the last look is
// reported once, on the thread that owns the watcher.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/camera.h"

class TCameraWatcher : public QObject {
  Q_OBJECT
 public:
  // The cameras connected at the first look are known already.
  explicit TCameraWatcher(int interval_ms = 3000, QObject* parent = nullptr);
  // Stops the thread and waits for it.
  ~TCameraWatcher() override;
  void SetEnabled(bool enabled);
  bool Enabled() const;

  std::function<void(const TCameraInfo& camera)> OnCameraAdded;

 private:
  void Run();
  void Deliver(const std::vector<TCameraInfo>& added);

  const int interval_ms_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool enabled_ = false;
  bool stop_ = false;
  bool first_look_ = true;
  std::vector<std::string> known_ports_;
  std::thread thread_;
};
