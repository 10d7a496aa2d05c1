// The progress record a fuzz target hands a codec: its own abort flag, no callback.
#pragma once

#include "imagebase/params/progress.h"

struct TFuzzProgress {
  TAbortFlag abort{false};
  TProgressRec rec;
  TFuzzProgress() { rec.Aborting = &abort; }
  bool Aborted() const { return abort.load(); }
};
