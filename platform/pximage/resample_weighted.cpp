// The weighted (convolution) resampler. Each destination row is made in two steps: the
// source rows under it are combined into one intermediate row (vertical pass, a
// multiply-add over contiguous memory), which is then filtered along its length (horizontal
// pass). No intermediate image is kept, so memory stays at a few rows whatever the sizes.
// The 8-bit passes multiply two taps at once with SSE2's 16-bit multiply-add where it is
// available, four with AVX2; the plain loops give the same results elsewhere.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

std::atomic<TResampleVectors> g_vectors{TResampleVectors::Widest};

bool HasSse2() {
#if defined(__SSE2__)
  return g_vectors.load(std::memory_order_relaxed) != TResampleVectors::None;
#else
  return false;
#endif
}

#if defined(__SSE2__)
// Two taps per step: the bytes of rows k and k+1 are interleaved as 16-bit pairs and one
// multiply-add applies both weights. 16 samples per iteration.
size_t VerticalU8Sse2(const TResampleSource& src, int first, int count, const int16_t* w,
                      size_t byte_begin, size_t n, int16_t* mid) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kVerticalShift - 1));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i a0 = round, a1 = round, a2 = round, a3 = round;
    for (int k = 0; k < count; k += 2) {
      const Byte* r0 = SourceRow(src, first + k) + byte_begin + i;
      const bool pair = k + 1 < count;
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0));
      const __m128i v1 = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(SourceRow(src, first + k + 1) + byte_begin + i))
                              : zero;
      const __m128i wk = _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(pair ? w[k + 1] : 0) << 16));
      const __m128i lo = _mm_unpacklo_epi8(v0, v1);  // v0[0] v1[0] v0[1] v1[1] ... as bytes
      const __m128i hi = _mm_unpackhi_epi8(v0, v1);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wk));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wk));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wk));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wk));
    }
    a0 = _mm_srai_epi32(a0, kVerticalShift);
    a1 = _mm_srai_epi32(a1, kVerticalShift);
    a2 = _mm_srai_epi32(a2, kVerticalShift);
    a3 = _mm_srai_epi32(a3, kVerticalShift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + i), _mm_packs_epi32(a0, a1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + i + 8), _mm_packs_epi32(a2, a3));
  }
  return i;
}
#endif

#if defined(__x86_64__)
// The same sums as the SSE2 loop, 16 samples a step in 256-bit registers where the processor
// has AVX2: the vertical pass is most of a photo's downscale. Widening the bytes to 16 bits
// first keeps every sample in order across the register's two halves, so the saturating pack
// at the end needs no reordering.
__attribute__((target("avx2"))) size_t VerticalU8Avx2(const TResampleSource& src, int first, int count,
                                                      const int16_t* w, size_t byte_begin, size_t n, int16_t* mid) {
  const __m256i round = _mm256_set1_epi32(1 << (kVerticalShift - 1));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i lo = round, hi = round;
    for (int k = 0; k < count; k += 2) {
      const bool pair = k + 1 < count;
      const __m256i v0 = _mm256_cvtepu8_epi16(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(SourceRow(src, first + k) + byte_begin + i)));
      const __m256i v1 = pair ? _mm256_cvtepu8_epi16(_mm_loadu_si128(
                                    reinterpret_cast<const __m128i*>(SourceRow(src, first + k + 1) + byte_begin + i)))
                              : _mm256_setzero_si256();
      const __m256i wk = _mm256_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(pair ? w[k + 1] : 0) << 16));
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(v0, v1), wk));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(v0, v1), wk));
    }
    lo = _mm256_srai_epi32(lo, kVerticalShift);
    hi = _mm256_srai_epi32(hi, kVerticalShift);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(mid + i), _mm256_packs_epi32(lo, hi));
  }
  return i;
}

bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && g_vectors.load(std::memory_order_relaxed) == TResampleVectors::Widest;
}
#endif

void VerticalU8(const TResampleSource& src, const TResampleAxis& ay, int iy, size_t byte_begin,
                size_t n, int16_t* mid, int32_t* acc) {
  const int first = ay.first[iy], count = ay.count[iy];
  const int16_t* w = &ay.fixed[size_t(iy) * ay.taps];
  size_t done = 0;
#if defined(__x86_64__)
  if (HasAvx2()) done = VerticalU8Avx2(src, first, count, w, byte_begin, n, mid);
  else if (HasSse2()) done = VerticalU8Sse2(src, first, count, w, byte_begin, n, mid);
#elif defined(__SSE2__)
  if (HasSse2()) done = VerticalU8Sse2(src, first, count, w, byte_begin, n, mid);
#endif
  for (size_t b = done; b < n; b += kBlock) {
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

#if defined(__SSE2__)
// Pixels of 3 or 4 channels, two taps per step: the channels of pixels k and k+1 are
// interleaved and one multiply-add gives all four channel sums. A 3-channel pixel is read
// as 4 samples; the fourth lane is never stored. `mid` is padded for the over-read.
template <int C>
void HorizontalU8Sse2(const int16_t* mid, const TResampleAxis& ax, int cols, uint8_t* out) {
  const __m128i round = _mm_set1_epi32(1 << (kHorizontalShift - 1));
  for (int x = 0; x < cols; ++x) {
    const int16_t* w = &ax.fixed[size_t(x) * ax.taps];
    const int16_t* p = mid + size_t(ax.first[x] - ax.src_begin) * C;
    const int count = ax.count[x];
    __m128i acc = round;
    for (int k = 0; k < count; k += 2, p += 2 * C) {
      const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + C));
      // The weight after the last tap is zero (the table is padded), so an odd count works.
      const __m128i wk = _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(p0, p1), wk));
    }
    acc = _mm_srai_epi32(acc, kHorizontalShift);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(acc, acc), acc);
    const int32_t packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &packed, C);
    out += C;
  }
}

// One channel: eight taps per step.
void HorizontalU8Sse2Gray(const int16_t* mid, const TResampleAxis& ax, int cols, uint8_t* out) {
  for (int x = 0; x < cols; ++x) {
    const int16_t* w = &ax.fixed[size_t(x) * ax.taps];
    const int16_t* p = mid + (ax.first[x] - ax.src_begin);
    const int count = ax.count[x];
    __m128i acc = _mm_setzero_si128();
    for (int k = 0; k < count; k += 8)
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k))));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    *out++ = ToByte(_mm_cvtsi128_si32(acc) + (1 << (kHorizontalShift - 1)));
  }
}
#endif

#if defined(__x86_64__)
// Pixels of 3 or 4 channels, four taps per step: taps k and k+1 fill the register's low half,
// k+2 and k+3 its high half, each half interleaved by one byte shuffle so that a multiply-add
// gives every channel's sum of its two taps; the halves are added at the end. The weights
// after the last tap are zero up to the table's multiple of 8, so the last step may run past
// the count. Most of a photo's downscale to a screen size is this pass.
template <int C>
struct TFourTaps {
  static_assert(C == 3 || C == 4);
  __m256i shuffle, spread;

  __attribute__((target("avx2"))) TFourTaps() {
    // Byte order within each half: channel c of the first tap, then of the second; a
    // 3-channel pixel's missing fourth channel is zero.
    const __m128i order = C == 3 ? _mm_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1)
                                 : _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    shuffle = _mm256_broadcastsi128_si256(order);
    spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  }

  // The sums of taps k to k+3 of the pixel whose taps start at p and whose weights are w.
  __attribute__((target("avx2"))) __m256i operator()(const int16_t* p, const int16_t* w, int k) const {
    const __m128i near = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * C));
    const __m128i far = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + (k + 2) * C));
    const __m256i pairs = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(near), far, 1), shuffle);
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k));
    return _mm256_madd_epi16(pairs, _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(four), spread));
  }
};

// Two pixels at a time, so that their sums overlap in the processor and share one rounding
// and packing; the taps both have run together, the rest of the longer one alone.
template <int C>
__attribute__((target("avx2"))) void HorizontalU8Avx2(const int16_t* mid, const TResampleAxis& ax, int cols,
                                                      uint8_t* out) {
  const TFourTaps<C> taps;
  const __m256i round = _mm256_set1_epi32(1 << (kHorizontalShift - 1));
  const auto start = [&](int x) { return mid + size_t(ax.first[x] - ax.src_begin) * C; };
  const auto weights = [&](int x) { return &ax.fixed[size_t(x) * ax.taps]; };
  for (int x = 0; x < cols; x += 2) {
    const bool pair = x + 1 < cols;
    const int16_t *pa = start(x), *wa = weights(x);
    const int16_t *pb = pair ? start(x + 1) : pa, *wb = pair ? weights(x + 1) : wa;
    const int ca = ax.count[x], cb = pair ? ax.count[x + 1] : 0;
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    int k = 0;
    for (; k < std::min(ca, cb); k += 4) {
      a = _mm256_add_epi32(a, taps(pa, wa, k));
      b = _mm256_add_epi32(b, taps(pb, wb, k));
    }
    for (int j = k; j < ca; j += 4) a = _mm256_add_epi32(a, taps(pa, wa, j));
    for (int j = k; j < cb; j += 4) b = _mm256_add_epi32(b, taps(pb, wb, j));
    // The low halves of a and b side by side plus their high halves: a's sums, then b's.
    __m256i sum = _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
    sum = _mm256_srai_epi32(_mm256_add_epi32(sum, round), kHorizontalShift);
    const __m256i words = _mm256_packs_epi32(sum, sum);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const int32_t first = _mm256_cvtsi256_si32(bytes);
    std::memcpy(out, &first, C);
    out += C;
    if (!pair) break;
    const int32_t second = _mm256_extract_epi32(bytes, 4);
    std::memcpy(out, &second, C);
    out += C;
  }
}
#endif

// Samples the vector loops may read past the intermediate row's end: the four-tap loop reads
// up to 11 beyond a 3-channel pixel's last tap, 12 beyond a 4-channel one's.
constexpr size_t kMidPadding = 16;

void HorizontalU8(int channels, const int16_t* mid, const TResampleAxis& ax, int cols, uint8_t* out) {
#if defined(__x86_64__)
  if (HasAvx2() && (channels == 3 || channels == 4))
    return channels == 3 ? HorizontalU8Avx2<3>(mid, ax, cols, out) : HorizontalU8Avx2<4>(mid, ax, cols, out);
#endif
#if defined(__SSE2__)
  if (HasSse2()) {
    switch (channels) {
      case 1: return HorizontalU8Sse2Gray(mid, ax, cols, out);
      case 3: return HorizontalU8Sse2<3>(mid, ax, cols, out);
      case 4: return HorizontalU8Sse2<4>(mid, ax, cols, out);
      default: break;
    }
  }
#endif
  switch (channels) {
    case 1: HorizontalU8<1>(mid, ax, cols, out); break;
    case 3: HorizontalU8<3>(mid, ax, cols, out); break;
    case 4: HorizontalU8<4>(mid, ax, cols, out); break;
    default: HorizontalU8<2>(mid, ax, cols, out); break;
  }
}

void WeightedU8(const TResampleSource& src, int channels, const TResampleTarget& dst,
                const TResampleAxis& ax, const TResampleAxis& ay) {
  const size_t byte_begin = size_t(ax.src_begin) * channels;
  const size_t n = size_t(ax.src_end - ax.src_begin) * channels;
  std::vector<int16_t> mid(n + kMidPadding);
  std::vector<int32_t> acc(std::min(n, kBlock));
  for (int r = 0; r < dst.rows; ++r) {
    VerticalU8(src, ay, r, byte_begin, n, mid.data(), acc.data());
    uint8_t* out = dst.bits + ptrdiff_t(r) * dst.stride + size_t(dst.x) * channels;
    HorizontalU8(channels, mid.data(), ax, dst.cols, out);
  }
}

// 16-bit and float samples: float weights and an intermediate row of floats.
#if defined(__SSE2__)
inline __m128 Load4(const uint16_t* p) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
}
inline __m128 Load4(const float* p) { return _mm_loadu_ps(p); }
#endif

template <class S>
void VerticalFloat(const TResampleSource& src, const TResampleAxis& ay, int iy, size_t elem_begin,
                   size_t n, float* mid) {
  const int first = ay.first[iy], count = ay.count[iy];
  const float* w = &ay.weights[size_t(iy) * ay.taps];
  auto row = [&](int k) { return reinterpret_cast<const S*>(SourceRow(src, first + k)) + elem_begin; };
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    __m128 acc = _mm_mul_ps(_mm_set1_ps(w[0]), Load4(row(0) + i));
    for (int k = 1; k < count; ++k) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[k]), Load4(row(k) + i)));
    _mm_storeu_ps(mid + i, acc);
  }
#endif
  for (; i < n; ++i) {
    float acc = w[0] * float(row(0)[i]);
    for (int k = 1; k < count; ++k) acc += w[k] * float(row(k)[i]);
    mid[i] = acc;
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
  alignas(16) float acc[4];
  for (int x = 0; x < cols; ++x) {
    const float* w = &ax.weights[size_t(x) * ax.taps];
    const float* p = mid + size_t(ax.first[x] - ax.src_begin) * channels;
#if defined(__SSE2__)
    // All channels of a pixel at once; a fourth lane past a 3-channel pixel is not stored.
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < ax.count[x]; ++k, p += channels)
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(p)));
    _mm_store_ps(acc, sum);
#else
    std::fill_n(acc, channels, 0.0f);
    for (int k = 0; k < ax.count[x]; ++k, p += channels)
      for (int c = 0; c < channels; ++c) acc[c] += w[k] * p[c];
#endif
    for (int c = 0; c < channels; ++c) out[c] = StoreSample<S>(acc[c]);
    out += channels;
  }
}

template <class S>
void WeightedFloat(const TResampleSource& src, int channels, const TResampleTarget& dst,
                   const TResampleAxis& ax, const TResampleAxis& ay) {
  const size_t elem_begin = size_t(ax.src_begin) * channels;
  const size_t n = size_t(ax.src_end - ax.src_begin) * channels;
  std::vector<float> mid(n + kMidPadding);
  for (int r = 0; r < dst.rows; ++r) {
    VerticalFloat<S>(src, ay, r, elem_begin, n, mid.data());
    S* out = reinterpret_cast<S*>(dst.bits + ptrdiff_t(r) * dst.stride) + size_t(dst.x) * channels;
    HorizontalFloat<S>(channels, mid.data(), ax, dst.cols, out);
  }
}

// What an axis is made from.
struct TAxisRequest {
  double (*weight)(double) = nullptr;
  double support = 0;
  bool widen = false;
  int src_len = 0;
  Int64 dst_len = 0, from = 0;
  int n = 0;
  bool fixed = false;
  bool operator==(const TAxisRequest&) const = default;
};

// The last few axes made on each thread serve again when the same is asked: a batch fits
// photo after photo of one size into one size (and makes each one's thumbnail between),
// and a view redraws one zoom; the kernel's weights (a sine or two per tap) cost a tenth of
// the convolution itself. The caller shares the axis, so that making another cannot free it.
std::shared_ptr<const TResampleAxis> AxisFor(const TResampleKernel& kernel, int src_len, Int64 dst_len, Int64 from,
                                             int n, bool fixed) {
  struct TKept {
    TAxisRequest request;
    std::shared_ptr<const TResampleAxis> axis;
  };
  constexpr size_t kKept = 4;
  thread_local TKept kept[kKept];
  thread_local size_t next = 0;  // the slot made longest ago
  const TAxisRequest request{kernel.weight, kernel.support, kernel.widen, src_len, dst_len, from, n, fixed};
  for (const TKept& k : kept)
    if (k.axis && k.request == request) return k.axis;
  auto axis = std::make_shared<const TResampleAxis>(MakeResampleAxis(kernel, src_len, dst_len, from, n, fixed));
  kept[next] = {request, axis};
  next = (next + 1) % kKept;
  return axis;
}

}  // namespace

void SetResampleVectors(TResampleVectors vectors) { g_vectors = vectors; }

void ResampleWeighted(const TResampleSource& src, TSampleType type, int channels,
                      const TResampleTarget& dst, const TResampleKernel& kernel) {
  if (src.width <= 0 || src.height <= 0 || dst.cols <= 0 || dst.rows <= 0) return;
  if (channels < 1 || channels > 4) return;
  const bool fixed = type == TSampleType::U8;
  const std::shared_ptr<const TResampleAxis> x_axis = AxisFor(kernel, src.width, dst.width, dst.x0, dst.cols, fixed);
  const std::shared_ptr<const TResampleAxis> y_axis = AxisFor(kernel, src.height, dst.height, dst.y0, dst.rows, fixed);
  const TResampleAxis &ax = *x_axis, &ay = *y_axis;
  switch (type) {
    case TSampleType::U8: WeightedU8(src, channels, dst, ax, ay); break;
    case TSampleType::U16: WeightedFloat<uint16_t>(src, channels, dst, ax, ay); break;
    case TSampleType::F32: WeightedFloat<float>(src, channels, dst, ax, ay); break;
  }
}
