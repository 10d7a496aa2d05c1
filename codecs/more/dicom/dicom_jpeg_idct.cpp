#include "codecs/more/dicom/dicom_jpeg_idct.h"

namespace {

// The rotation constants scaled by 2^13, rounded as the reference arithmetic rounds them.
constexpr int kConstBits = 13;
constexpr int64_t k0_298631336 = 2446, k0_390180644 = 3196, k0_541196100 = 4433, k0_765366865 = 6270,
                  k0_899976223 = 7373, k1_175875602 = 9633, k1_501321110 = 12299, k1_847759065 = 15137,
                  k1_961570560 = 16069, k2_053119869 = 16819, k2_562915447 = 20995, k3_072711026 = 25172;

constexpr int64_t Descale(int64_t x, int n) { return (x + (int64_t(1) << (n - 1))) >> n; }

// The even and odd halves of one 8-point pass; In(i) gives input i, Put(i, v) stores output i
// before its final descale.
template <class In, class Put>
void OnePass(In in, Put put) {
  int64_t z2 = in(2), z3 = in(6);
  int64_t z1 = (z2 + z3) * k0_541196100;
  int64_t tmp2 = z1 + z3 * -k1_847759065;
  int64_t tmp3 = z1 + z2 * k0_765366865;
  z2 = in(0), z3 = in(4);
  int64_t tmp0 = (z2 + z3) * (int64_t(1) << kConstBits);
  int64_t tmp1 = (z2 - z3) * (int64_t(1) << kConstBits);
  const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

  tmp0 = in(7), tmp1 = in(5), tmp2 = in(3), tmp3 = in(1);
  z1 = tmp0 + tmp3, z2 = tmp1 + tmp2, z3 = tmp0 + tmp2;
  int64_t z4 = tmp1 + tmp3;
  const int64_t z5 = (z3 + z4) * k1_175875602;
  tmp0 *= k0_298631336, tmp1 *= k2_053119869, tmp2 *= k3_072711026, tmp3 *= k1_501321110;
  z1 *= -k0_899976223, z2 *= -k2_562915447, z3 *= -k1_961570560, z4 *= -k0_390180644;
  z3 += z5, z4 += z5;
  tmp0 += z1 + z3, tmp1 += z2 + z4, tmp2 += z2 + z3, tmp3 += z1 + z4;

  put(0, tmp10 + tmp3), put(7, tmp10 - tmp3);
  put(1, tmp11 + tmp2), put(6, tmp11 - tmp2);
  put(2, tmp12 + tmp1), put(5, tmp12 - tmp1);
  put(3, tmp13 + tmp0), put(4, tmp13 - tmp0);
}

}  // namespace

void InverseDctIslow(const int16_t* Coef, const Word* Quant, int Precision, Word* Out, ptrdiff_t Stride) {
  // 12-bit data keeps one bit less of extra precision between the passes, so the
  // intermediate values stay in the reference's 32-bit range.
  const int pass1 = Precision > 8 ? 1 : 2;
  const int64_t maxSample = (int64_t(1) << Precision) - 1, center = int64_t(1) << (Precision - 1);
  // Out-of-range results wrap as the reference's limit table wraps them (damaged data only).
  const int64_t rangeMask = maxSample * 4 + 3, half = 2 * (maxSample + 1);
  int64_t work[64];
  for (int col = 0; col < 8; ++col) {
    const auto in = [&](int i) { return int64_t(Coef[8 * i + col]) * Quant[8 * i + col]; };
    bool acZero = true;
    for (int i = 1; i < 8 && acZero; ++i) acZero = Coef[8 * i + col] == 0;
    if (acZero) {
      const int64_t dc = in(0) * (int64_t(1) << pass1);
      for (int i = 0; i < 8; ++i) work[8 * i + col] = dc;
      continue;
    }
    OnePass(in, [&](int i, int64_t v) { work[8 * i + col] = Descale(v, kConstBits - pass1); });
  }
  for (int row = 0; row < 8; ++row) {
    const int64_t* w = work + 8 * row;
    Word* out = Out + row * Stride;
    OnePass([w](int i) { return w[i]; },
            [&](int i, int64_t v) {
              int64_t s = Descale(v, kConstBits + pass1 + 3) & rangeMask;
              if (s >= half) s -= 2 * half;
              s += center;
              out[i] = Word(s < 0 ? 0 : s > maxSample ? maxSample : s);
            });
  }
}
