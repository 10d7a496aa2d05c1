/*
 * Works out a size and resolution at which pixels are square, then resamples a bitmap to match.
 * ResampleToSquarePixels runs the steps in order: compute the target from the parameters, stretch
 * into a new bitmap, and only then write the target back, so a failure leaves the parameters as
 * they were. Filling missing resolutions is a separate step that changes no pixels.
 */
#include "imageio/io/dpi_fixups.h"

#include <limits>

#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/resample.h"

void FillMissingDpi(TIOParamsVals& Params) {
  // The axes are tested separately: 300 x 0 keeps its 300 and takes only the vertical default,
  // which can leave the two unequal.
  if (Params.DpiX() < 2) Params.SetDpiX(PxGlobalSettings().DefaultDPIX);
  if (Params.DpiY() < 2) Params.SetDpiY(PxGlobalSettings().DefaultDPIY);
}

bool SquarePixelTarget(Integer Width, Integer Height, Integer DpiX, Integer DpiY, TSquarePixels& Out) {
  if (DpiX == DpiY || DpiX <= 0 || DpiY <= 0 || Width <= 0 || Height <= 0) return false;
  Out = {Width, Height, DpiX, DpiY};
  // The scale is taken in floating point and rounded half to even, as the stored sizes of
  // other programs that adjust this way are.
  Int64 side;
  // The shorter side is rescaled, width on a tie, and can shrink: 1000 x 500 at 200 x 100 becomes
  // 1000 x 1000 at 200, but at 100 x 200 it becomes 1000 x 250 at 100.
  if (Height < Width) {
    side = Round(double(Height) / DpiY * DpiX);
    Out.Height = Integer(side);
    Out.DpiY = DpiX;
  } else {
    side = Round(double(Width) / DpiX * DpiY);
    Out.Width = Integer(side);
    Out.DpiX = DpiY;
  }
  // The check uses the 64-bit value, since Out already holds the narrowed one; on False, Out must
  // not be used.
  return side >= 1 && side <= std::numeric_limits<Integer>::max();
}

bool StretchToSquarePixels(const TPxBitmap& Source, Integer Width, Integer Height, bool Filtered,
                           TPxBitmap& Out) {
  // Nearest neighbour keeps the pixel format and takes the alpha channel along.
  if (!Filtered) return ResampleBitmap(Source, Out, Width, Height, rfNearest);
  const TPxBitmap* pixels = &Source;
  TPxBitmap converted;
  // Source is const, so the conversion works on a copy; a plain 24-bit source is read directly.
  if (Source.PixelFormat() != px24RGB || Source.HasAlphaChannel()) {
    converted = Source;
    converted.RemoveAlphaChannel();
    converted.SetPixelFormat(px24RGB);
    pixels = &converted;
  }
  if (!ResampleBitmap(*pixels, Out, Width, Height, PxGlobalSettings().DefaultResampleFilter)) return false;
  // Taken from Source, because the converted copy has lost its alpha channel.
  if (const TPxBitmap* alpha = Source.AlphaChannelIfAny()) {
    TPxBitmap stretched;
    if (!ResampleBitmap(*alpha, stretched, Width, Height, rfNearest)) return false;
    Out.AlphaChannel() = std::move(stretched);
    Out.AlphaChannel().SyncFull();
  }
  return true;
}

std::unique_ptr<TPxBitmap> ResampleToSquarePixels(const TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                                                  bool Filtered) {
  if (Bitmap.IsEmpty()) return nullptr;
  TSquarePixels target;
  if (!SquarePixelTarget(IOParams.Width(), IOParams.Height(), IOParams.DpiX(), IOParams.DpiY(), target))
    return nullptr;
  auto result = std::make_unique<TPxBitmap>();
  if (!StretchToSquarePixels(Bitmap, target.Width, target.Height, Filtered, *result)) return nullptr;
  IOParams.SetDpiX(target.DpiX);
  IOParams.SetDpiY(target.DpiY);
  IOParams.SetWidth(target.Width);
  IOParams.SetHeight(target.Height);
  return result;
}
