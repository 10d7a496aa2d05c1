// The target of a Seek, shared by the streams that keep their own position.
#pragma once

#include "platform/core/stream.h"

// Answers the absolute target of Seek(offset, origin), or -1 when it lies before the start
// or overflows.
inline Int64 SeekTarget(Int64 offset, TSeekOrigin origin, Int64 current, Int64 size) {
  Int64 from = 0;
  if (origin == soCurrent) from = current;
  else if (origin == soEnd) from = size;
  else if (origin != soBeginning) return -1;
  Int64 target;
  if (__builtin_add_overflow(from, offset, &target) || target < 0) return -1;
  return target;
}
