// Which source pixels feed each destination pixel along one axis, and with what weight.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pximage/resample_filter.h"

// Fixed-point weights for 8-bit samples: 1.0 is 1 << kResampleWeightBits.
constexpr int kResampleWeightBits = 14;

struct TResampleAxis {
  std::vector<int> first;        // first source index of each destination index
  std::vector<int> count;        // how many source indices follow it
  std::vector<float> weights;    // `taps` entries per destination index (zeros after count)
  std::vector<int16_t> fixed;    // the same, in fixed point, summing to 1 << kResampleWeightBits
  int taps = 0;                  // a multiple of 8
  int src_begin = 0, src_end = 0;  // the source indices any destination index uses
};

// The weights of destination indices [from, from + n) when src_len samples are scaled to
// dst_len. dst_len may be far larger than n (a zoomed view draws a window of a huge
// virtual image); only the window is computed.
TResampleAxis MakeResampleAxis(const TResampleKernel& kernel, int src_len, Int64 dst_len,
                               Int64 from, int n, bool with_fixed);

// The source indices [begin, end) that destination index i covers (at least one).
struct TResampleSpan {
  int begin, end;
};
TResampleSpan ResampleCoveredSpan(Int64 i, int src_len, Int64 dst_len);

// The source index under the centre of destination index i.
inline int ResampleNearestIndex(Int64 i, int src_len, Int64 dst_len) {
  const Int64 s = ((2 * i + 1) * src_len) / (2 * dst_len);
  return s < src_len ? int(s) : src_len - 1;
}
