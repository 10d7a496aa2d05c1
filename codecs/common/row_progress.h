// Progress of a codec that works in units (rows, planes, images): the percentage of units
// done, handed to the callback only when it changes.
#pragma once

#include "imagebase/params/progress.h"
#include "platform/core/types.h"

class TRowProgress {
 public:
  // units at or below 0 count as one, so an empty image never divides by zero.
  TRowProgress(TProgressRec& progress, Int64 units) : progress_(progress) {
    progress_.per1 = 100.0 / Double(units > 0 ? units : 1);
  }
  // Reports Round(done x per1) when it differs from the last value reported.
  void Done(Int64 done) {
    const Integer per = Integer(Round(Double(done) * progress_.per1));
    if (per == last_) return;
    last_ = per;
    progress_.Report(per);
  }
  bool Aborted() const { return progress_.Aborted(); }

 private:
  TProgressRec& progress_;
  Integer last_ = -1;
};
