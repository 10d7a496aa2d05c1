// A one-shot wait before a redraw. The program's waits run on a Qt timer; a test switches the
// wait to a clock it advances by hand, so that what it asserts about the order and number of
// redraws never depends on how busy the machine is.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class TDelayTimer : public QObject {
 public:
  TDelayTimer(int interval_ms, std::function<void()> on_due, QObject* parent);

  void Start();
  void Stop();
  bool IsActive() const;
  int Interval() const { return interval_ms_; }

  // From now on the wait runs on a clock that only AdvanceClock moves.
  void UseManualClock();
  void AdvanceClock(int ms);

 private:
  void Due();

  const int interval_ms_;
  std::function<void()> on_due_;
  QTimer timer_;
  bool manual_ = false;
  bool manual_active_ = false;
  int64_t now_ms_ = 0;
  int64_t due_ms_ = 0;
};
