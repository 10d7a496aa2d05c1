#include "app/delaytimer.h"

#include <utility>

TDelayTimer::TDelayTimer(int interval_ms, std::function<void()> on_due, QObject* parent)
    : QObject(parent), interval_ms_(interval_ms), on_due_(std::move(on_due)) {
  timer_.setSingleShot(true);
  timer_.setInterval(interval_ms_);
  // Precise: a coarse timer may fire a little before its interval.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Due(); });
}

void TDelayTimer::Start() {
  if (!manual_) {
    timer_.start();
    return;
  }
  manual_active_ = true;
  due_ms_ = now_ms_ + interval_ms_;
}

void TDelayTimer::Stop() {
  timer_.stop();
  manual_active_ = false;
}

bool TDelayTimer::IsActive() const { return manual_ ? manual_active_ : timer_.isActive(); }

void TDelayTimer::UseManualClock() {
  const bool was_active = timer_.isActive();
  timer_.stop();
  manual_ = true;
  // A wait already running goes on from the moment of the switch.
  manual_active_ = was_active;
  due_ms_ = now_ms_ + interval_ms_;
}

void TDelayTimer::AdvanceClock(int ms) {
  now_ms_ += ms;
  if (manual_active_ && now_ms_ >= due_ms_) Due();
}

void TDelayTimer::Due() {
  manual_active_ = false;
  if (on_due_) on_due_();
}
