// Comparing two runs of samples: how far apart they are on average and at worst.
#pragma once

#include <cstdint>
#include <vector>

namespace bwtest {

struct SampleDiff {
  double mean = 0;  // mean absolute difference
  int max = 0;      // largest absolute difference
  bool comparable = false;  // false when the lengths differ or are zero
};

SampleDiff CompareSamples(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b);

}  // namespace bwtest
