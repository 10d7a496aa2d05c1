#include "codecs/more/dicom/dicom_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/pximage/black_white.h"

namespace {

// The samples of the bitmap as one run of numbers, whatever their size: 16-bit words of a
// px16g, every byte of every row otherwise.
template <class Visit>
void ForEachSample(TPxBitmap& b, Visit&& visit) {
  const bool words = b.PixelFormat() == px16g;
  const int perRow = words ? b.Width() : b.Width() * (b.PixelFormat() == px24RGB ? 3 : 1);
  for (int y = 0; y < b.Height(); ++y) {
    Byte* row = b.GetScanLine(y);
    if (words) {
      Word* w = reinterpret_cast<Word*>(row);
      for (int x = 0; x < perRow; ++x) visit(w[x]);
    } else {
      for (int x = 0; x < perRow; ++x) visit(row[x]);
    }
  }
}

bool Windowable(const TPxBitmap& b) {
  return b.PixelFormat() == px16g || b.PixelFormat() == px8g || b.PixelFormat() == px24RGB;
}

}  // namespace

void ApplyDicomWindow(TDICOMContext& Ctx, TPxBitmap& Bitmap) {
  TIOParamsVals& p = Ctx.IOParams;
  p.SetDICOM_WindowCenterOffset(0);
  if (!Windowable(Bitmap) || Bitmap.IsEmpty()) return;
  const bool words = Bitmap.PixelFormat() == px16g;
  const Double M = words ? 65535.0 : 255.0;
  const bool isSigned = Ctx.PixelRepresentation == 1;
  const Double slope = Ctx.RescaleSlope, intercept = Ctx.RescaleIntercept;
  const auto valueOf = [&](unsigned s) {
    const Double stored = isSigned ? (words ? Double(int16_t(s)) : Double(int8_t(s))) : Double(s);
    return stored * slope + intercept;
  };

  if (p.DICOM_Range() == pxdrSetBlackWhite) {
    // Values are shifted up by the most negative one, so every sample is kept and the
    // offset tells the caller how far they moved.
    Double lowest = 0;
    ForEachSample(Bitmap, [&](auto s) { lowest = std::min(lowest, valueOf(s)); });
    const Double o = -lowest;
    ForEachSample(Bitmap, [&](auto& s) {
      const Double t = std::trunc(valueOf(s) + o);
      s = std::remove_reference_t<decltype(s)>(std::clamp(t, 0.0, M));
    });
    p.SetDICOM_WindowCenterOffset(o);
    // The picture shows the file's window moved by the same offset, or else the whole range
    // of the samples.
    if (Ctx.HasWindow()) {
      const Double C = Ctx.WindowCenter + o, W = Ctx.WindowWidth;
      Bitmap.SetBlackValue(C - W / 2), Bitmap.SetWhiteValue(C + W / 2);
    } else {
      PxComputeBlackWhite(Bitmap);
    }
    return;
  }

  // Adjust: the window (when the file gives one) maps values to 0..M, then the range found
  // is stretched over 0..M. A width below 1 is a threshold at the centre, never a division
  // by zero.
  const bool window = Ctx.HasWindow();
  const Double C = Ctx.WindowCenter, W = std::max<Double>(Ctx.WindowWidth, 1);
  const Double low = std::trunc(C - 0.5 - (W - 1) / 2), high = std::trunc(C - 0.5 + (W - 1) / 2);
  const auto windowed = [&](unsigned s) {
    Double v = valueOf(s);
    if (!window) return v;
    if (v <= low) return 0.0;
    if (v >= high) return M;
    return ((v - (C - 0.5)) / (W - 1) + 0.5) * M;
  };
  // The offset that lifts the lowest value to 0 is the same for every sample; trunc(v + o)
  // never falls as v rises, so the lowest and highest values give the range after the lift.
  Double lowest = std::numeric_limits<Double>::max(), highest = std::numeric_limits<Double>::lowest();
  ForEachSample(Bitmap, [&](auto s) {
    const Double v = windowed(s);
    lowest = std::min(lowest, v), highest = std::max(highest, v);
  });
  const Double o = -std::min(lowest, 0.0);
  const Double mn = std::trunc(lowest + o), mx = std::trunc(highest + o);
  if (mn == mx) return;
  const Double scale = M / (mx - mn);
  ForEachSample(Bitmap, [&](auto& s) {
    const Double t = std::trunc((std::trunc(windowed(s) + o) - mn) * scale);
    s = std::remove_reference_t<decltype(s)>(std::clamp(t, 0.0, M));
  });
}

void ApplyDicomInversion(const TDICOMContext& Ctx, TPxBitmap& Bitmap) {
  if (!Ctx.IsMonochrome1() || !Windowable(Bitmap)) return;
  ForEachSample(Bitmap, [](auto& s) { s = std::remove_reference_t<decltype(s)>(~s); });
  // Inverted samples turn the window around it.
  if (Ctx.IOParams.DICOM_Range() == pxdrSetBlackWhite) {
    const Double M = Bitmap.PixelFormat() == px16g ? 65535.0 : 255.0;
    const Double black = Bitmap.BlackValue(), white = Bitmap.WhiteValue();
    Bitmap.SetBlackValue(M - white), Bitmap.SetWhiteValue(M - black);
  }
}

void ApplyDicomWindowAndInversion(TDICOMContext& Ctx, TPxBitmap& Bitmap) {
  ApplyDicomWindow(Ctx, Bitmap);
  ApplyDicomInversion(Ctx, Bitmap);
}
