#include "platform/pximage/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/pximage/bitmap.h"

namespace {

// Weights in 1/65536 that sum to exactly 65536, so a flat row stays flat after rounding.
std::vector<uint32_t> GaussianWeights(double radius) {
  const int reach = std::max(1, int(std::ceil(radius * 3)));
  std::vector<double> w(size_t(2 * reach + 1));
  double sum = 0;
  for (int i = -reach; i <= reach; ++i) sum += w[size_t(i + reach)] = std::exp(-(i * i) / (2 * radius * radius));
  std::vector<uint32_t> weights(w.size());
  uint32_t total = 0;
  for (size_t i = 0; i < w.size(); ++i) total += weights[i] = uint32_t(std::lround(w[i] / sum * 65536));
  weights[size_t(reach)] += 65536 - total;  // the rounding remainder goes to the centre
  return weights;
}

// One pass along a line of n samples spaced `step` apart: out = sum(weight * sample) >> shift,
// rounded. The first pass keeps 8 fractional bits for the second.
template <typename In, typename Out>
void BlurLine(const In* line, size_t step, int n, const std::vector<uint32_t>& weights, int shift, Out* out) {
  const int reach = int(weights.size() / 2);
  const uint64_t half = uint64_t(1) << (shift - 1);
  for (int i = 0; i < n; ++i) {
    uint64_t acc = 0;
    for (int k = -reach; k <= reach; ++k) {
      const int j = std::clamp(i + k, 0, n - 1);
      acc += uint64_t(weights[size_t(k + reach)]) * line[size_t(j) * step];
    }
    out[i] = Out((acc + half) >> shift);
  }
}

}  // namespace

bool BlurGray8(TPxBitmap& gray, double radius) {
  if (!(radius >= 0.05) || gray.PixelFormat() != px8g || gray.IsEmpty()) return true;
  const int w = gray.Width(), h = gray.Height();
  std::vector<uint32_t> weights;
  std::vector<uint16_t> pass;
  std::vector<uint8_t> column;
  try {
    weights = GaussianWeights(std::min(radius, kMaxBlurRadius));
    pass.resize(size_t(w) * size_t(h));
    column.resize(size_t(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < h; ++y) BlurLine(gray.GetScanLine(y), 1, w, weights, 8, &pass[size_t(y) * w]);
  for (int x = 0; x < w; ++x) {
    BlurLine(&pass[size_t(x)], size_t(w), h, weights, 24, column.data());
    for (int y = 0; y < h; ++y) gray.GetScanLine(y)[x] = column[size_t(y)];
  }
  return true;
}
