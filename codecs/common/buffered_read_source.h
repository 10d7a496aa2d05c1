// Codecs that read a byte or a small block at a time: over an unbuffered stream each read
// would be a system call, so such streams are read through a buffer of our own.
#pragma once

#include <memory>

#include "platform/core/stream.h"

class TBufferedReadSource {
 public:
  explicit TBufferedReadSource(TStream& source) {
    if (dynamic_cast<TPxBufferedReadStream*>(&source) || dynamic_cast<TMemoryStream*>(&source) ||
        dynamic_cast<TPxMemStream*>(&source)) {
      stream_ = &source;
    } else {
      buffered_ = std::make_unique<TPxBufferedReadStream>(source, 65536, false);
      stream_ = buffered_.get();
    }
  }
  TStream& Stream() { return *stream_; }

 private:
  std::unique_ptr<TPxBufferedReadStream> buffered_;
  TStream* stream_ = nullptr;
};
