/*
 * Turns the viewer's options into calls on an image processor, skipping a step whose values are
 * neutral, and maps each one-shot effect to one call with fixed constants; nothing is kept between
 * calls.
 */
#include "app/renderadjustments.h"

#include "platform/pximage/image_proc.h"

bool PreviewIsNeutral(const TRenderOptions& o) {
  // Gamma is compared exactly: 1.0 has an exact binary form, so 1.01 already counts as a change.
  return o.Gamma == 1.0 && o.Brightness == 0 && o.Contrast == 0 && o.RChannel == 0 && o.BChannel == 0 &&
         o.GChannel == 0 && o.Luminance == 0 && o.Saturation == 0 && o.Temperature == 6500 && o.Tint == 0 &&
         o.Sharpness == 0;
}

void ApplyAdjustments(TPxImageProc& Proc, const TRenderOptions& o) {
  // The five steps that map channel values one by one run as one pass over the pixels.
  Proc.BeginUpdate();
  if (o.Gamma != 1.0) Proc.GammaCorrect(o.Gamma, {chRed, chGreen, chBlue});
  // Saturation is passed as 0 here and goes to HSLvar below; a saturation of 20 is thus applied
  // once, together with the luminance.
  if (o.Brightness != 0 || o.Contrast != 0) Proc.AdjustBrightnessContrastSaturation(o.Brightness, o.Contrast, 0);
  if (o.RChannel != 0 || o.GChannel != 0 || o.BChannel != 0) Proc.IntensityRGBAll(o.RChannel, o.GChannel, o.BChannel);
  if (o.Temperature != 6500) Proc.AdjustTemperature(o.Temperature);
  if (o.Tint != 0) Proc.AdjustTint(o.Tint);
  if (o.Luminance != 0 || o.Saturation != 0) Proc.HSLvar(0, o.Saturation, o.Luminance);
  if (o.Sharpness != 0) Proc.Sharpen(o.Sharpness, 4);
  Proc.EndUpdate();
}

void ApplyRenderEffect(TPxImageProc& Proc, TRenderEffect Effect) {
  switch (Effect) {
    case reAutoEn: Proc.AutoImageEnhance1(60, 20, 25, 2); break;
    case reAutoWB: Proc.WhiteBalance_GrayWorld(); break;
    case reBW: Proc.ConvertToGray(); break;
    case reSepia: Proc.Colorize(40, 50, 1.1); break;
    default: break;
  }
}
