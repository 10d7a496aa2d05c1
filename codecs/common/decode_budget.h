// A header can claim any size, but a stream of n bytes can only describe so many pixels.
// Every reader asks here before it sizes an allocation from file data, so a damaged or
// hostile header cannot make it take gigabytes for a file of a few bytes.
#pragma once

#include <algorithm>

#include "platform/core/types.h"

// Images up to this size are always allowed: a truncated file of a normal photo still
// decodes as far as it goes.
inline constexpr Int64 kAlwaysAllowedImageBytes = Int64(64) << 20;

// What a format's data can describe, counted in the unit the reader allocates (bytes of the
// container, indexes, filtered rows).
struct TDecodeBudget {
  // The most one byte of data becomes at the format's densest coding.
  Int64 expansion = 1;
  // What the coding describes once per image beyond that (a whole string table, a
  // compressor's final block).
  Int64 overhead = 0;
  // Allowed whatever the data: kAlwaysAllowedImageBytes, or 0 where the format's own bound
  // is tight enough to hold even for small files.
  Int64 floor = kAlwaysAllowedImageBytes;
};

// True when image_size of memory can come from data_bytes of file data under the budget.
inline bool FitsDecodeBudget(Int64 image_size, Int64 data_bytes, const TDecodeBudget& budget) {
  if (image_size < 0) return false;
  constexpr Int64 kCeiling = INT64_MAX / 4;
  const Int64 data = std::max<Int64>(data_bytes, 0);
  const Int64 expansion = std::max<Int64>(budget.expansion, 1);
  const Int64 overhead = std::clamp<Int64>(budget.overhead, 0, kCeiling);
  const Int64 described = data > (kCeiling - overhead) / expansion ? kCeiling : data * expansion + overhead;
  return image_size <= std::max(budget.floor, described);
}

// The common case: whatever the densest coding expands each byte to, with the floor.
inline bool FitsDecodeBudget(Int64 image_bytes, Int64 data_bytes, Int64 expansion) {
  return FitsDecodeBudget(image_bytes, data_bytes, TDecodeBudget{.expansion = expansion});
}
