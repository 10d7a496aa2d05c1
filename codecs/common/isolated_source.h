// The stream a reader's child process (platform/core/isolated_call.h) reads the file from,
// at the file's start each time it is asked for. A stream in memory, or a plain file (its
// reads are system calls, and its offset, shared with the child, is put back), is used as it
// is, also from under a read buffer; a stream of any other kind may take a lock some other
// thread held at the fork, so the file is read into memory first.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/stream.h"

class TIsolatedSource {
 public:
  // The file starts at base and runs bytes long.
  TIsolatedSource(TStream& stream, Int64 base, Int64 bytes);
  // At the file's start; nullptr when the copy could not be made.
  TStream* Stream();

 private:
  Int64 base_ = 0;
  std::vector<Byte> copy_;
  std::unique_ptr<TPxMemStream> view_;
  TStream* stream_ = nullptr;
};
