/*
 * Finds the lowest and highest sample of an image, stores them in it as its black and white
 * values, and spreads a px16g between such values. PxShowBlackWhite reads the values from Source
 * but changes only Picture, which must still be px16g at that moment.
 */
#include "platform/pximage/black_white.h"

#include <algorithm>
#include <cmath>

#include "platform/pximage/bitmap.h"

namespace {

// The samples of one row and their count: words of a px16g, bytes otherwise.
template <class Visit>
void ForEachRow(TPxBitmap& b, Visit&& visit) {
  // Counts samples, so the padding at the row's end is never read as picture: 100 pixels of
  // px24RGB make 300.
  const int per = b.Width() * (b.PixelFormat() == px24RGB ? 3 : 1);
  for (int y = 0; y < b.Height(); ++y) {
    Byte* row = b.GetScanLine(y);
    if (b.PixelFormat() == px16g) visit(reinterpret_cast<Word*>(row), per);
    else visit(row, per);
  }
}

}  // namespace

void PxComputeBlackWhite(TPxBitmap& Bitmap) {
  const TPxPixelFormat pf = Bitmap.PixelFormat();
  Bitmap.SetBlackValue(0), Bitmap.SetWhiteValue(0);
  if (Bitmap.IsEmpty() || (pf != px16g && pf != px8g && pf != px24RGB)) return;
  // The limits start the wrong way round, so the first row sets both.
  double lo = 65535, hi = 0;
  ForEachRow(Bitmap, [&](auto* row, int n) {
    const auto [mn, mx] = std::minmax_element(row, row + n);
    lo = std::min<double>(lo, *mn), hi = std::max<double>(hi, *mx);
  });
  if (hi > lo) Bitmap.SetBlackValue(lo), Bitmap.SetWhiteValue(hi);
}

void PxStretchBlackWhite(TPxBitmap& Bitmap, double Black, double White) {
  // Written as a negation so that a NaN is refused as well; it also keeps the divisor above zero.
  if (Bitmap.PixelFormat() != px16g || !(White > Black)) return;
  // With Black 1000 and White 3000 the scale is 32.7675: a sample of 1500 becomes 16384, 900
  // becomes 0 and 4000 becomes 65535.
  const double scale = 65535.0 / (White - Black);
  for (int y = 0; y < Bitmap.Height(); ++y) {
    Word* row = reinterpret_cast<Word*>(Bitmap.GetScanLine(y));
    for (int x = 0; x < Bitmap.Width(); ++x)
      row[x] = Word(std::lround(std::clamp((row[x] - Black) * scale, 0.0, 65535.0)));
  }
}

void PxShowBlackWhite(const TPxBitmap& Source, TPxBitmap& Picture, TPxPixelFormat Target) {
  const bool eightBit = Target == px24RGB || Target == px32RGB || Target == px8g || Target == px8p || Target == px1g;
  if (eightBit && Source.PixelFormat() == px16g && Source.BlackWhiteSet())
    PxStretchBlackWhite(Picture, Source.BlackValue(), Source.WhiteValue());
}
