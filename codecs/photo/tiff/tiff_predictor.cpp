#include "codecs/photo/tiff/tiff_predictor.h"

#include <cstddef>
#include <cstring>

#include "codecs/photo/tiff/tiff_tags.h"

namespace {

// The running sums stay in registers: each sample costs one add, not a reload of the
// sample just written.
template <int C>
void UndoBytes(Byte* row, size_t width) {
  Byte sum[C];
  for (int c = 0; c < C; ++c) sum[c] = row[c];
  for (Byte* p = row + C; p < row + width * C; p += C)
    for (int c = 0; c < C; ++c) p[c] = sum[c] = Byte(sum[c] + p[c]);
}

#if defined(__x86_64__)
using V16 = Byte __attribute__((vector_size(16)));

// The vector's bytes moved K places up (towards the end), zeros coming in.
template <int K>
__attribute__((target("ssse3"))) inline V16 Up(V16 v) {
  const V16 zero{};
  return __builtin_shufflevector(zero, v, (0 < K ? 0 : 16 - K), (1 < K ? 0 : 17 - K), (2 < K ? 0 : 18 - K),
                                 (3 < K ? 0 : 19 - K), (4 < K ? 0 : 20 - K), (5 < K ? 0 : 21 - K),
                                 (6 < K ? 0 : 22 - K), (7 < K ? 0 : 23 - K), (8 < K ? 0 : 24 - K),
                                 (9 < K ? 0 : 25 - K), (10 < K ? 0 : 26 - K), (11 < K ? 0 : 27 - K),
                                 (12 < K ? 0 : 28 - K), (13 < K ? 0 : 29 - K), (14 < K ? 0 : 30 - K),
                                 (15 < K ? 0 : 31 - K));
}

// Running sums of C-byte pixels, a vector of 16 / C whole pixels at a time: within the
// vector by shifted adds, then the last pixel of the vector before added to all.
template <int C>
__attribute__((target("ssse3"))) void UndoBytesWide(Byte* row, size_t width) {
  constexpr int kPixels = 16 / C;
  constexpr int kBytes = kPixels * C;
  V16 carry{};
  size_t x = 0;
  for (; (x + kPixels) * C + (kBytes < 16 ? 1 : 0) <= width * C; x += kPixels) {
    Byte* p = row + x * C;
    V16 v;
    std::memcpy(&v, p, 16);
    v += Up<C>(v);
    if constexpr (kPixels > 2) v += Up<2 * C>(v);
    if constexpr (kPixels > 4) v += Up<4 * C>(v);
    if constexpr (kPixels > 8) v += Up<8 * C>(v);
    v += carry;
    if constexpr (C == 3)
      carry = __builtin_shufflevector(v, v, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 15);
    else if constexpr (C == 4)
      carry = __builtin_shufflevector(v, v, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15);
    else
      carry = __builtin_shufflevector(v, v, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15);
    if constexpr (kBytes == 16) {
      std::memcpy(p, &v, 16);
    } else {
      // Fifteen bytes: the sixteenth is the next pixel's, not summed yet.
      std::memcpy(p, &v, 8);
      std::memcpy(p + 8, reinterpret_cast<const Byte*>(&v) + 8, kBytes - 8);
    }
  }
  if (x == 0 || x >= width) {
    if (x == 0) UndoBytes<C>(row, width);
    return;
  }
  // The rest one by one, from the last pixel done.
  Byte* p = row + (x - 1) * C;
  for (size_t i = x; i < width; ++i, p += C)
    for (int c = 0; c < C; ++c) p[C + c] = Byte(p[C + c] + p[c]);
}

bool WideAdds() {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3;
}
#endif

void UndoBytesAnyChannels(Byte* row, size_t width, size_t channels) {
  const size_t n = width * channels;
  for (size_t i = channels; i < n; ++i) row[i] = Byte(row[i] + row[i - channels]);
}

}  // namespace

bool TiffPredictorApplies(const TTIFFVars& Vars) {
  const bool compressed = Vars.Compression == cmpLzw || Vars.Compression == cmpDeflate || Vars.Compression == cmpDeflateOld;
  return Vars.Predictor == 2 && compressed && (Vars.BitsPerSample == 8 || Vars.BitsPerSample == 16);
}

void UndoTiffPredictor(Byte* Row, Integer Width, Integer Channels, Integer BitsPerSample, bool BigEndian) {
  if (Width < 2 || Channels < 1) return;
  const size_t w = size_t(Width);
  const size_t c = size_t(Channels);
  if (BitsPerSample == 8) {
#if defined(__x86_64__)
    if (WideAdds()) {
      switch (Channels) {
        case 1: UndoBytesWide<1>(Row, w); return;
        case 3: UndoBytesWide<3>(Row, w); return;
        case 4: UndoBytesWide<4>(Row, w); return;
        default: break;
      }
    }
#endif
    switch (Channels) {
      case 1: UndoBytes<1>(Row, w); return;
      case 2: UndoBytes<2>(Row, w); return;
      case 3: UndoBytes<3>(Row, w); return;
      case 4: UndoBytes<4>(Row, w); return;
      default: UndoBytesAnyChannels(Row, w, c); return;
    }
  }
  if (BitsPerSample != 16) return;
  // The sums are formed on the values, whichever byte order the file stores them in.
  const int hi = BigEndian ? 0 : 1;
  const int lo = 1 - hi;
  const size_t n = w * c;
  for (size_t i = c; i < n; ++i) {
    Byte* s = Row + 2 * i;
    const Byte* p = s - 2 * c;
    const unsigned v = ((unsigned(s[hi]) << 8) | s[lo]) + ((unsigned(p[hi]) << 8) | p[lo]);
    s[hi] = Byte(v >> 8);
    s[lo] = Byte(v);
  }
}
