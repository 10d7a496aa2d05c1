// Where a reader's child process (platform/core/isolated_call.h) finds the file. A plain file
// is handed over as it is, its descriptor with where the file starts in it and its length,
// also from under a read buffer; a stream of any other kind (in memory, or one that reads
// through code of ours) is copied into a block shared with the child. The child maps the
// bytes and reads them as a stream in memory.
#pragma once

#include <memory>

#include "platform/core/isolated_call.h"
#include "platform/core/stream.h"

// Where the file lies in the descriptor handed over; travels among a call's arguments.
struct TIsolatedSpan {
  Int64 base = 0;
  Int64 bytes = 0;
};

class TIsolatedSource {
 public:
  // The file starts at base and runs bytes long.
  TIsolatedSource(TStream& stream, Int64 base, Int64 bytes);
  // The file is the first bytes of block.
  TIsolatedSource(const TSharedMemory& block, Int64 bytes);
  // -1 when the copy could not be made.
  int Descriptor() const { return fd_; }
  const TIsolatedSpan& Span() const { return span_; }

 private:
  std::unique_ptr<TSharedMemory> copy_;
  int fd_ = -1;
  TIsolatedSpan span_;
};

// In the child: the file's bytes, mapped from the descriptor handed over, as a stream.
class TIsolatedFileView {
 public:
  TIsolatedFileView(int fd, const TIsolatedSpan& span);
  ~TIsolatedFileView();
  TIsolatedFileView(const TIsolatedFileView&) = delete;
  TIsolatedFileView& operator=(const TIsolatedFileView&) = delete;
  // At the file's start; nullptr when the bytes cannot be mapped.
  TStream* Stream();

 private:
  void* mapped_ = nullptr;
  size_t mapped_bytes_ = 0;
  std::unique_ptr<TPxMemStream> stream_;
};
