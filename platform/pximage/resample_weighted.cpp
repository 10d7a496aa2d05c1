// The weighted (convolution) resampler. Each destination row is made in two steps: the
// source rows under it are combined into one intermediate row (vertical pass, a plain
// multiply-add over contiguous memory that the compiler vectorises), which is then filtered
// along its length (horizontal pass). No intermediate image is kept, so memory stays at a
// few rows whatever the sizes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/pximage/resample_core.h"
#include "platform/pximage/resample_weights.h"

namespace {

// Elements per block of the vertical pass: the accumulators stay in the first-level cache.
constexpr size_t kBlock = 2048;

// The intermediate row keeps kMidBits fraction bits and is neither rounded to whole levels
// nor clamped: overshoot of a kernel's negative lobes in the first pass must still be there
// when the second pass pulls the value back.
constexpr int kMidBits = 6;
constexpr int kVerticalShift = kResampleWeightBits - kMidBits;
constexpr int kHorizontalShift = kResampleWeightBits + kMidBits;

inline int16_t ToMid(int32_t acc) {
  const int32_t v = (acc + (1 << (kVerticalShift - 1))) >> kVerticalShift;
  return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

inline uint8_t ToByte(int32_t acc) {
  const int32_t v = acc >> kHorizontalShift;
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

const Byte* SourceRow(const TResampleSource& src, int y) { return src.bits + ptrdiff_t(y) * src.stride; }

void VerticalU8(const TResampleSource& src, const TResampleAxis& ay, int iy, size_t byte_begin,
                size_t n, int16_t* mid, int32_t* acc) {
  const int first = ay.first[iy], count = ay.count[iy];
  const int16_t* w = &ay.fixed[size_t(iy) * ay.taps];
  for (size_t b = 0; b < n; b += kBlock) {
    const size_t m = std::min(kBlock, n - b);
    const uint8_t* row = SourceRow(src, first) + byte_begin + b;
    const int32_t w0 = w[0];
    for (size_t i = 0; i < m; ++i) acc[i] = w0 * row[i];
    for (int k = 1; k < count; ++k) {
      row = SourceRow(src, first + k) + byte_begin + b;
      const int32_t wk = w[k];
      for (size_t i = 0; i < m; ++i) acc[i] += wk * row[i];
    }
    for (size_t i = 0; i < m; ++i) mid[b + i] = ToMid(acc[i]);
  }
}

template <int C>
void HorizontalU8(const int16_t* mid, const TResampleAxis& ax, int cols, uint8_t* out) {
  constexpr int32_t kHalf = 1 << (kHorizontalShift - 1);
  for (int x = 0; x < cols; ++x) {
    const int16_t* w = &ax.fixed[size_t(x) * ax.taps];
    const int16_t* p = mid + size_t(ax.first[x] - ax.src_begin) * C;
    const int count = ax.count[x];
    int32_t acc[C];
    for (int c = 0; c < C; ++c) acc[c] = kHalf;
    for (int k = 0; k < count; ++k, p += C) {
      const int32_t wk = w[k];
      for (int c = 0; c < C; ++c) acc[c] += wk * p[c];
    }
    for (int c = 0; c < C; ++c) out[c] = ToByte(acc[c]);
    out += C;
  }
}

void HorizontalU8(int channels, const int16_t* mid, const TResampleAxis& ax, int cols, uint8_t* out) {
  switch (channels) {
    case 1: HorizontalU8<1>(mid, ax, cols, out); break;
    case 2: HorizontalU8<2>(mid, ax, cols, out); break;
    case 3: HorizontalU8<3>(mid, ax, cols, out); break;
    default: HorizontalU8<4>(mid, ax, cols, out); break;
  }
}

void WeightedU8(const TResampleSource& src, int channels, const TResampleTarget& dst,
                const TResampleAxis& ax, const TResampleAxis& ay) {
  const size_t byte_begin = size_t(ax.src_begin) * channels;
  const size_t n = size_t(ax.src_end - ax.src_begin) * channels;
  std::vector<int16_t> mid(n);
  std::vector<int32_t> acc(std::min(n, kBlock));
  for (int r = 0; r < dst.rows; ++r) {
    VerticalU8(src, ay, r, byte_begin, n, mid.data(), acc.data());
    uint8_t* out = dst.bits + ptrdiff_t(r) * dst.stride + size_t(dst.x) * channels;
    HorizontalU8(channels, mid.data(), ax, dst.cols, out);
  }
}

// 16-bit and float samples: float weights and an intermediate row of floats.
template <class S>
void VerticalFloat(const TResampleSource& src, const TResampleAxis& ay, int iy, size_t elem_begin,
                   size_t n, float* mid) {
  const int first = ay.first[iy], count = ay.count[iy];
  const float* w = &ay.weights[size_t(iy) * ay.taps];
  const S* row = reinterpret_cast<const S*>(SourceRow(src, first)) + elem_begin;
  for (size_t i = 0; i < n; ++i) mid[i] = w[0] * float(row[i]);
  for (int k = 1; k < count; ++k) {
    row = reinterpret_cast<const S*>(SourceRow(src, first + k)) + elem_begin;
    const float wk = w[k];
    for (size_t i = 0; i < n; ++i) mid[i] += wk * float(row[i]);
  }
}

template <class S>
inline S StoreSample(float v) {
  if constexpr (std::is_same_v<S, uint16_t>) {
    return uint16_t(std::clamp(v + 0.5f, 0.0f, 65535.0f));
  } else {
    return v;
  }
}

template <class S>
void HorizontalFloat(int channels, const float* mid, const TResampleAxis& ax, int cols, S* out) {
  float acc[4];
  for (int x = 0; x < cols; ++x) {
    const float* w = &ax.weights[size_t(x) * ax.taps];
    const float* p = mid + size_t(ax.first[x] - ax.src_begin) * channels;
    std::fill_n(acc, channels, 0.0f);
    for (int k = 0; k < ax.count[x]; ++k, p += channels)
      for (int c = 0; c < channels; ++c) acc[c] += w[k] * p[c];
    for (int c = 0; c < channels; ++c) out[c] = StoreSample<S>(acc[c]);
    out += channels;
  }
}

template <class S>
void WeightedFloat(const TResampleSource& src, int channels, const TResampleTarget& dst,
                   const TResampleAxis& ax, const TResampleAxis& ay) {
  const size_t elem_begin = size_t(ax.src_begin) * channels;
  const size_t n = size_t(ax.src_end - ax.src_begin) * channels;
  std::vector<float> mid(n);
  for (int r = 0; r < dst.rows; ++r) {
    VerticalFloat<S>(src, ay, r, elem_begin, n, mid.data());
    S* out = reinterpret_cast<S*>(dst.bits + ptrdiff_t(r) * dst.stride) + size_t(dst.x) * channels;
    HorizontalFloat<S>(channels, mid.data(), ax, dst.cols, out);
  }
}

}  // namespace

void ResampleWeighted(const TResampleSource& src, TSampleType type, int channels,
                      const TResampleTarget& dst, const TResampleKernel& kernel) {
  if (src.width <= 0 || src.height <= 0 || dst.cols <= 0 || dst.rows <= 0) return;
  if (channels < 1 || channels > 4) return;
  const bool fixed = type == TSampleType::U8;
  const TResampleAxis ax = MakeResampleAxis(kernel, src.width, dst.width, dst.x0, dst.cols, fixed);
  const TResampleAxis ay = MakeResampleAxis(kernel, src.height, dst.height, dst.y0, dst.rows, fixed);
  switch (type) {
    case TSampleType::U8: WeightedU8(src, channels, dst, ax, ay); break;
    case TSampleType::U16: WeightedFloat<uint16_t>(src, channels, dst, ax, ay); break;
    case TSampleType::F32: WeightedFloat<float>(src, channels, dst, ax, ay); break;
  }
}
