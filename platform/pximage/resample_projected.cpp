// Projection resampling: every destination sample is the extreme of the source samples its
// pixel covers, so that one-pixel lines of the favoured shade are never averaged away.
#include <algorithm>
#include <vector>

#include "platform/pximage/resample_core.h"
#include "platform/pximage/resample_weights.h"

namespace {

template <class S, bool kMin>
inline S Pick(S a, S b) {
  if constexpr (kMin) return b < a ? b : a;
  else return b > a ? b : a;
}

// Folds the covered rows into one row first, then folds that row along its columns. The extreme of
// extremes is the extreme of the whole rectangle, so one intermediate row is enough.
template <class S, bool kMin>
void Projected(const TResampleSource& src, int channels, const TResampleTarget& dst) {
  std::vector<TResampleSpan> xs(dst.cols);
  for (int c = 0; c < dst.cols; ++c) xs[c] = ResampleCoveredSpan(dst.x0 + c, src.width, dst.width);
  // Spans advance with the column, so the first begin and the last end bound every source column
  // needed. This requires at least one column, which ResampleProjected checks.
  const int begin = xs.front().begin, end = xs.back().end;
  const size_t n = size_t(end - begin) * channels;
  std::vector<S> mid(n);
  for (int r = 0; r < dst.rows; ++r) {
    const TResampleSpan ys = ResampleCoveredSpan(dst.y0 + r, src.height, dst.height);
    const S* row = reinterpret_cast<const S*>(src.bits + ptrdiff_t(ys.begin) * src.stride) +
                   size_t(begin) * channels;
    // Starting from the first covered row avoids needing a neutral start value for each sample
    // type.
    std::copy_n(row, n, mid.data());
    for (int y = ys.begin + 1; y < ys.end; ++y) {
      row = reinterpret_cast<const S*>(src.bits + ptrdiff_t(y) * src.stride) + size_t(begin) * channels;
      for (size_t i = 0; i < n; ++i) mid[i] = Pick<S, kMin>(mid[i], row[i]);
    }
    S* out = reinterpret_cast<S*>(dst.bits + ptrdiff_t(r) * dst.stride) + size_t(dst.x) * channels;
    for (int c = 0; c < dst.cols; ++c) {
      // mid starts at source column begin, not 0: with begin 4, a span from 6 starts at pixel 2 of
      // mid.
      const S* p = mid.data() + size_t(xs[c].begin - begin) * channels;
      for (int ch = 0; ch < channels; ++ch) {
        S v = p[ch];
        // Channels are compared separately, so the result may be a colour the source lacks: the
        // minimum of (255, 0, 0) and (0, 0, 255) is (0, 0, 0).
        for (int x = 1; x < xs[c].end - xs[c].begin; ++x) v = Pick<S, kMin>(v, p[x * channels + ch]);
        out[ch] = v;
      }
      out += channels;
    }
  }
}

template <class S>
void Projected(const TResampleSource& src, int channels, const TResampleTarget& dst, bool take_min) {
  // The choice becomes a template argument here, which keeps it out of the per-sample loops.
  if (take_min) Projected<S, true>(src, channels, dst);
  else Projected<S, false>(src, channels, dst);
}

}  // namespace

void ResampleProjected(const TResampleSource& src, TSampleType type, int channels,
                       const TResampleTarget& dst, bool take_min) {
  if (src.width <= 0 || src.height <= 0 || dst.cols <= 0 || dst.rows <= 0 || channels < 1) return;
  switch (type) {
    case TSampleType::U8: Projected<uint8_t>(src, channels, dst, take_min); break;
    case TSampleType::U16: Projected<uint16_t>(src, channels, dst, take_min); break;
    case TSampleType::F32: Projected<float>(src, channels, dst, take_min); break;
  }
}
