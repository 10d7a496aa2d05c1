// Progress of the JPEG reader and writer: rows add to Progress.val, and the truncated
// percentage reaches the callback only when it changes.
#pragma once

#include "imagebase/params/progress.h"
#include "platform/core/types.h"

class TJpegProgress {
 public:
  TJpegProgress(TProgressRec& progress, Integer height) : p_(progress) {
    p_.per1 = height > 0 ? 100.0 / height : 0;
    p_.val = 0;
  }
  void Add(Integer rows) {
    p_.val += rows;
    if (!p_.fOnProgress) return;
    const Integer per = Integer(Trunc(p_.val * p_.per1));
    if (per != last_) {
      last_ = per;
      p_.Report(per);
    }
  }

 private:
  TProgressRec& p_;
  Integer last_ = -1;
};
