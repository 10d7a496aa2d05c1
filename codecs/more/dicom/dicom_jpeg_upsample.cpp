#include "codecs/more/dicom/dicom_jpeg_upsample.h"

#include <algorithm>
#include <cstdint>

namespace {

// Doubles one row: each output sample weighs its nearer input 3 to 1 against the farther,
// rounding alternately down and up so no direction drifts.
void FancyRow2x(const Word* in, int n, Word* out, int step, int outWidth) {
  int written = 0;
  const auto put = [&](int v) {
    if (written < outWidth) out[size_t(written) * step] = Word(v);
    ++written;
  };
  put(in[0]);
  put((in[0] * 3 + in[1] + 2) >> 2);
  for (int i = 1; i + 1 < n; ++i) {
    const int v = in[i] * 3;
    put((v + in[i - 1] + 1) >> 2);
    put((v + in[i + 1] + 2) >> 2);
  }
  put((in[n - 1] * 3 + in[n - 2] + 1) >> 2);
  put(in[n - 1]);
}

// Doubles one row both ways from this row and its vertical neighbour (above for the upper
// output row, below for the lower one): 9-3-3-1 weights.
void FancyRow2x2(const Word* in0, const Word* in1, int n, Word* out, int step, int outWidth) {
  int written = 0;
  const auto put = [&](int v) {
    if (written < outWidth) out[size_t(written) * step] = Word(v);
    ++written;
  };
  const auto colsum = [&](int i) { return in0[i] * 3 + in1[i]; };
  int thiscol = colsum(0), nextcol = colsum(1), lastcol = thiscol;
  put((thiscol * 4 + 8) >> 4);
  put((thiscol * 3 + nextcol + 7) >> 4);
  for (int i = 1; i + 1 < n; ++i) {
    lastcol = thiscol, thiscol = nextcol, nextcol = colsum(i + 1);
    put((thiscol * 3 + lastcol + 8) >> 4);
    put((thiscol * 3 + nextcol + 7) >> 4);
  }
  lastcol = thiscol, thiscol = nextcol;
  put((thiscol * 3 + lastcol + 8) >> 4);
  put((thiscol * 4 + 7) >> 4);
}

}  // namespace

void UpsampleJpegPlane(const TJpegPlane& Plane, int XScale, int YScale, int OutWidth, int OutHeight, Word* Out,
                       int OutStep) {
  const int w = Plane.Width, h = Plane.Height;
  const auto row = [&](int y) { return Plane.Samples + std::clamp(y, 0, h - 1) * Plane.Stride; };
  const size_t outRow = size_t(OutWidth) * size_t(OutStep);
  // The triangle filter needs three columns; narrower planes are replicated as the
  // reference decoders do.
  if (XScale == 2 && YScale == 1 && w > 2) {
    for (int y = 0; y < OutHeight; ++y) FancyRow2x(row(y), w, Out + y * outRow, OutStep, OutWidth);
    return;
  }
  if (XScale == 2 && YScale == 2 && w > 2) {
    for (int y = 0; y < OutHeight; ++y) {
      const int src = y / 2, neighbour = y % 2 == 0 ? src - 1 : src + 1;
      FancyRow2x2(row(src), row(neighbour), w, Out + y * outRow, OutStep, OutWidth);
    }
    return;
  }
  for (int y = 0; y < OutHeight; ++y) {
    const Word* in = row(y / YScale);
    Word* out = Out + y * outRow;
    for (int x = 0; x < OutWidth; ++x) out[size_t(x) * OutStep] = in[std::min(x / XScale, w - 1)];
  }
}

void JpegYccToRgb(Word* Samples, size_t Pixels, int Precision) {
  // 16-bit fixed point as the reference decoders' conversion tables hold it.
  constexpr int kScale = 16;
  constexpr int64_t kHalf = int64_t(1) << (kScale - 1);
  const auto fix = [](double x) { return int64_t(x * (1 << kScale) + 0.5); };
  const int64_t crR = fix(1.40200), cbB = fix(1.77200), crG = fix(0.71414), cbG = fix(0.34414);
  const int64_t maxSample = (int64_t(1) << Precision) - 1, center = int64_t(1) << (Precision - 1);
  const auto limit = [maxSample](int64_t v) { return Word(std::clamp<int64_t>(v, 0, maxSample)); };
  for (size_t i = 0; i < Pixels; ++i) {
    Word* p = Samples + 3 * i;
    const int64_t y = p[0], cb = p[1] - center, cr = p[2] - center;
    p[0] = limit(y + ((crR * cr + kHalf) >> kScale));
    p[1] = limit(y + ((-cbG * cb + kHalf - crG * cr) >> kScale));
    p[2] = limit(y + ((cbB * cb + kHalf) >> kScale));
  }
}
