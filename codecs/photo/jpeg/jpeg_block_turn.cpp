#include "codecs/photo/jpeg/jpeg_block_turn.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Negation masks (0 keeps, -1 negates) for the coefficients of a source block: odd rows,
// odd columns, or both, which is what mirroring across the other axis does in the DCT domain.
using TSignMask = std::array<JCOEF, DCTSIZE2>;

TSignMask MaskOf(bool odd_rows, bool odd_columns) {
  TSignMask mask{};
  for (int i = 0; i < DCTSIZE; ++i)
    for (int j = 0; j < DCTSIZE; ++j) mask[i * DCTSIZE + j] = JCOEF(-(((odd_rows && (i & 1)) != (odd_columns && (j & 1)))));
  return mask;
}

void CopyBlock(const JCOEF* src, JCOEF* dst, const TSignMask& mask) {
  for (int k = 0; k < DCTSIZE2; ++k) dst[k] = JCOEF((src[k] ^ mask[k]) - mask[k]);
}

void TransposeBlock(const JCOEF* src, JCOEF* dst, const TSignMask& mask) {
#if defined(__SSE2__)
  __m128i r[8];
  for (int i = 0; i < 8; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 8));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.data() + i * 8));
    r[i] = _mm_sub_epi16(_mm_xor_si128(v, m), m);
  }
  const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
  const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
  const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
  const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
  const __m128i columns[8] = {_mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4), _mm_unpacklo_epi64(u1, u5),
                              _mm_unpackhi_epi64(u1, u5), _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                              _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7)};
  for (int j = 0; j < 8; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j * 8), columns[j]);
#else
  for (int i = 0; i < DCTSIZE; ++i)
    for (int j = 0; j < DCTSIZE; ++j)
      dst[j * DCTSIZE + i] = JCOEF((src[i * DCTSIZE + j] ^ mask[i * DCTSIZE + j]) - mask[i * DCTSIZE + j]);
#endif
}

// Output blocks are filled a square at a time, so that a transposing turn, which reads the
// source down its columns, finds the rows it reads still in the cache.
constexpr JDIMENSION kTile = 16;

// Where output block x (or y) comes from along that axis, and whether it is mirrored.
struct TAxis {
  bool Mirror;
  JDIMENSION Extent, Offset;
  bool Mirrored(JDIMENSION b) const { return Mirror && b < Extent; }
  JDIMENSION Source(JDIMENSION b) const { return Mirrored(b) ? Extent - 1 - b : b + Offset; }
};

// Visits output rows FirstRow to End (exclusive) of Width blocks a square at a time, with
// the source block each is made from and whether it is mirrored along x and along y.
template <typename TVisit>
void ForEachOutputBlock(const TJpegBlockTurn& Turn, const JBLOCKROW* In, JDIMENSION Width, JDIMENSION FirstRow,
                        JDIMENSION End, TVisit&& Visit) {
  const TAxis x{Turn.MirrorX, Turn.MirrorWidth, Turn.OffsetX};
  const TAxis y{Turn.MirrorY, Turn.MirrorHeight, Turn.OffsetY};
  for (JDIMENSION y0 = FirstRow; y0 < End; y0 += kTile) {
    const JDIMENSION y1 = std::min(End, y0 + kTile);
    for (JDIMENSION x0 = 0; x0 < Width; x0 += kTile) {
      const JDIMENSION x1 = std::min(Width, x0 + kTile);
      for (JDIMENSION by = y0; by < y1; ++by) {
        const JDIMENSION sy = y.Source(by);
        const bool my = y.Mirrored(by);
        for (JDIMENSION bx = x0; bx < x1; ++bx) {
          const JDIMENSION sx = x.Source(bx);
          Visit(by, bx, Turn.Transposes ? In[sx][sy] : In[sy][sx], x.Mirrored(bx), my);
        }
      }
    }
  }
}

}  // namespace

void TurnBlocks(const TJpegBlockTurn& Turn, const JBLOCKROW* In, const JBLOCKROW* Out, JDIMENSION Width,
                JDIMENSION FirstRow, JDIMENSION Count) {
  // Mirroring along the output's x axis negates the source's odd columns, or its odd rows
  // when the source is transposed; indexed [x mirrored][y mirrored].
  TSignMask masks[2][2];
  for (int mx = 0; mx < 2; ++mx)
    for (int my = 0; my < 2; ++my)
      masks[mx][my] = Turn.Transposes ? MaskOf(mx != 0, my != 0) : MaskOf(my != 0, mx != 0);
  ForEachOutputBlock(Turn, In, Width, FirstRow, FirstRow + Count,
                     [&](JDIMENSION by, JDIMENSION bx, const JCOEF* src, bool mx, bool my) {
                       JCOEF* dst = Out[by - FirstRow][bx];
                       if (Turn.Transposes)
                         TransposeBlock(src, dst, masks[mx][my]);
                       else
                         CopyBlock(src, dst, masks[mx][my]);
                     });
}

void TurnDcs(const TJpegBlockTurn& Turn, const JBLOCKROW* In, JCOEF* Out, JDIMENSION Width, JDIMENSION Height) {
  ForEachOutputBlock(Turn, In, Width, 0, Height, [&](JDIMENSION by, JDIMENSION bx, const JCOEF* src, bool, bool) {
    Out[size_t(by) * Width + bx] = src[0];
  });
}
