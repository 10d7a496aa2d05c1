// The document's output: every write checked through the progress record, and the position
// counted here, so that recording where each object starts never makes a buffered output
// flush (asking a stream for its position is a seek).
#pragma once

#include "imageio/params/progress.h"
#include "platform/core/stream.h"

class TPdfOutputStream final : public TStream {
 public:
  TPdfOutputStream(TStream& Dest, TProgressRec& Progress)
      : fDest(Dest), fProgress(Progress), fPosition(Dest.Position()) {}
  Int64 Read(void*, Int64) override { return 0; }
  Int64 Write(const void* Buffer, Int64 Count) override {
    if (!SafeStreamWrite(fDest, fProgress, Buffer, Count)) return 0;
    fPosition += Count;
    return Count;
  }
  // Only the current position can be asked for: the document is written front to back.
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    return Offset == 0 && Origin == soCurrent ? fPosition : -1;
  }

 private:
  TStream& fDest;
  TProgressRec& fProgress;
  Int64 fPosition;
};
