// A memory stream with room for so many bytes, as a nearly full disk has: a write past the
// room takes what fits and answers the shorter count, which is what writers must notice.
#pragma once

#include <algorithm>

#include "platform/core/stream.h"

namespace bwtest {

class TFullDiskStream : public TMemoryStream {
 public:
  explicit TFullDiskStream(Int64 room) : room_(room) {}
  Int64 Write(const void* buffer, Int64 count) override {
    const Int64 n = std::min(count, room_ - Position());
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

 private:
  Int64 room_;
};

}  // namespace bwtest
