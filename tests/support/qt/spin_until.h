// Keeps the event loop turning until a condition holds or the time is up: workers report
// through the loop, so a test that waits for them must keep it going.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace bwtest {

inline bool SpinUntil(const std::function<bool()>& condition, int timeout_ms = 20000) {
  QElapsedTimer waited;
  waited.start();
  QTimer tick;
  tick.start(20);
  while (!condition() && waited.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return condition();
}

}  // namespace bwtest
