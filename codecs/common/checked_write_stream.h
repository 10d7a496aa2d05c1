// A write-only view of an output stream for coders that write deep inside themselves: every
// write goes through the checked write of the progress record, so a full disk sets the
// abort flag however deep in a coder the write happens. The position is counted here, so
// that asking for it (as a writer recording where its pieces start does) never makes a
// buffered output flush; every write must therefore go through this view while it lives.
#pragma once

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"

class TCheckedWriteStream final : public TStream {
 public:
  TCheckedWriteStream(TStream& Dest, TProgressRec& Progress)
      : fDest(Dest), fProgress(Progress), fPosition(Dest.Position()) {}
  Int64 Read(void*, Int64) override { return 0; }
  Int64 Write(const void* Buffer, Int64 Count) override {
    if (!SafeStreamWrite(fDest, fProgress, Buffer, Count)) return 0;
    fPosition += Count;
    return Count;
  }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    if (Offset == 0 && Origin == soCurrent) return fPosition;
    const Int64 at = fDest.Seek(Offset, Origin);
    if (at >= 0) fPosition = at;
    return at;
  }
  Int64 Size() override { return fDest.Size(); }

 private:
  TStream& fDest;
  TProgressRec& fProgress;
  Int64 fPosition;
};
