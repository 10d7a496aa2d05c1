// A write-only view of an output stream for coders that write deep inside themselves: every
// write goes through the checked write of the progress record, so a full disk sets the
// abort flag however deep in a coder the write happens.
#pragma once

#include "imageio/params/progress.h"
#include "platform/core/stream.h"

class TCheckedWriteStream final : public TStream {
 public:
  TCheckedWriteStream(TStream& Dest, TProgressRec& Progress) : fDest(Dest), fProgress(Progress) {}
  Int64 Read(void*, Int64) override { return 0; }
  Int64 Write(const void* Buffer, Int64 Count) override {
    return SafeStreamWrite(fDest, fProgress, Buffer, Count) ? Count : 0;
  }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override { return fDest.Seek(Offset, Origin); }
  Int64 Size() override { return fDest.Size(); }

 private:
  TStream& fDest;
  TProgressRec& fProgress;
};
