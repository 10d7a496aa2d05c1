#include "platform/pximage/resample_weights.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds the weights to fixed point and puts the rounding residue on the largest weight, so
// that a flat area stays exactly flat.
void FixWeights(const float* w, int n, int16_t* out) {
  constexpr int one = 1 << kResampleWeightBits;
  int sum = 0, largest = 0;
  for (int k = 0; k < n; ++k) {
    out[k] = int16_t(std::clamp<long>(std::lround(w[k] * one), -32768, 32767));
    sum += out[k];
    if (std::fabs(w[k]) > std::fabs(w[largest])) largest = k;
  }
  if (n > 0) out[largest] = int16_t(out[largest] + (one - sum));
}

}  // namespace

TResampleAxis MakeResampleAxis(const TResampleKernel& kernel, int src_len, Int64 dst_len,
                               Int64 from, int n, bool with_fixed) {
  TResampleAxis axis;
  if (src_len <= 0 || dst_len <= 0 || n <= 0) return axis;
  const double factor = double(dst_len) / double(src_len);
  double stretch = kernel.widen ? std::max(1.0 / factor, 1.0) : 1.0;
  double support = kernel.support * stretch;
  if (support < 0.5) {
    support = 0.5;
    stretch = 1.0;
  }
  const double inv_stretch = 1.0 / stretch;
  const int max_count = std::min(int(std::ceil(2.0 * support)) + 2, src_len);
  // Rows of the tables are padded with zero weights to a multiple of 8, so that vector loops
  // may run past a pixel's last tap.
  axis.taps = (max_count + 7) & ~7;
  axis.first.resize(n);
  axis.count.resize(n);
  axis.weights.assign(size_t(n) * axis.taps, 0.0f);
  axis.src_begin = src_len;
  axis.src_end = 0;

  std::vector<double> w(axis.taps);
  for (int i = 0; i < n; ++i) {
    const double centre = (double(from + i) + 0.5) / factor;
    int start = int(std::max(centre - support + 0.5, 0.0));
    int stop = int(std::min(centre + support + 0.5, double(src_len)));
    start = std::min(start, src_len - 1);
    stop = std::clamp(stop, start + 1, std::min(start + max_count, src_len));
    double sum = 0.0;
    for (int s = start; s < stop; ++s) {
      w[s - start] = kernel.weight(inv_stretch * (double(s) - centre + 0.5));
      sum += w[s - start];
    }
    // Drop zero weights at both ends: they cost a multiply each and add nothing.
    while (stop - start > 1 && w[stop - 1 - start] == 0.0) --stop;
    int skip = 0;
    while (stop - start - skip > 1 && w[skip] == 0.0) ++skip;
    float* out = &axis.weights[size_t(i) * axis.taps];
    if (sum == 0.0) {
      // Nothing under the kernel (a kernel narrower than the sample spacing): take the
      // nearest pixel rather than produce black.
      start = std::clamp(int(centre), 0, src_len - 1);
      stop = start + 1;
      skip = 0;
      out[0] = 1.0f;
    } else {
      for (int s = start + skip; s < stop; ++s) out[s - start - skip] = float(w[s - start] / sum);
    }
    start += skip;
    axis.first[i] = start;
    axis.count[i] = stop - start;
    axis.src_begin = std::min(axis.src_begin, start);
    axis.src_end = std::max(axis.src_end, stop);
  }
  if (with_fixed) {
    axis.fixed.assign(axis.weights.size(), 0);
    for (int i = 0; i < n; ++i)
      FixWeights(&axis.weights[size_t(i) * axis.taps], axis.count[i],
                 &axis.fixed[size_t(i) * axis.taps]);
  }
  return axis;
}

TResampleSpan ResampleCoveredSpan(Int64 i, int src_len, Int64 dst_len) {
  Int64 begin = (i * src_len) / dst_len;
  Int64 end = ((i + 1) * src_len + dst_len - 1) / dst_len;
  begin = std::clamp<Int64>(begin, 0, src_len - 1);
  end = std::clamp<Int64>(end, begin + 1, src_len);
  return {int(begin), int(end)};
}
