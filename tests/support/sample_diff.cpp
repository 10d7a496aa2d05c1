/*
 * Walks two equally long runs once, gathering sum and peak of the absolute differences: {0, 10}
 * against {4, 8} gives mean 3, max 4.
 */
#include "tests/support/sample_diff.h"

#include <cstdlib>

namespace bwtest {

SampleDiff CompareSamples(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  SampleDiff d;
  if (a.size() != b.size() || a.empty()) return d;
  d.comparable = true;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int diff = std::abs(int(a[i]) - int(b[i]));
    sum += diff;
    if (diff > d.max) d.max = diff;
  }
  d.mean = sum / double(a.size());
  return d;
}

}  // namespace bwtest
