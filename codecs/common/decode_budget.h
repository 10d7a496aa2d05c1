// A header can claim any size, but a stream of n bytes can only describe so many pixels.
// Readers ask before they allocate, so a damaged or hostile header cannot make them take
// gigabytes for a file of a few bytes.
#pragma once

#include <algorithm>

#include "platform/core/types.h"

// Images up to this size are always allowed: a truncated file of a normal photo still
// decodes as far as it goes.
inline constexpr Int64 kAlwaysAllowedImageBytes = Int64(64) << 20;

// True when an image of image_bytes in memory can come from data_bytes of file data whose
// densest coding expands each byte to at most expansion bytes of image.
inline bool FitsDecodeBudget(Int64 image_bytes, Int64 data_bytes, Int64 expansion) {
  if (image_bytes < 0) return false;
  const Int64 data = std::max<Int64>(data_bytes, 0);
  const Int64 limit = data > (INT64_MAX / 4) / std::max<Int64>(expansion, 1)
                          ? INT64_MAX / 4
                          : data * std::max<Int64>(expansion, 1);
  return image_bytes <= std::max(kAlwaysAllowedImageBytes, limit);
}
