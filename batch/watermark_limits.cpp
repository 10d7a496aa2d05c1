/*
 * Forces a watermark's numeric options into the ranges of kWatermarkLimits, changing the record in
 * place.
 */
#include "batch/watermark_limits.h"

// Values already in range stay as they are, so a second call changes nothing.
void ClampToWatermarkLimits(TWatermarkOptions& o) {
  const TWatermarkLimits& l = kWatermarkLimits;
  o.PosX = l.Offset.Clamp(o.PosX);
  o.PosY = l.Offset.Clamp(o.PosY);
  o.TextFont.Size = l.FontSize.Clamp(o.TextFont.Size);
  o.TextOpasity = l.Opacity.Clamp(o.TextOpasity);
  // A blur of 2000000000 becomes 100, and one of -5 becomes 0.
  o.TextBlur = l.Blur.Clamp(o.TextBlur);
  o.SOffsetX = l.ShadowOffset.Clamp(o.SOffsetX);
  o.SOffsetY = l.ShadowOffset.Clamp(o.SOffsetY);
  o.SBlur = l.Blur.Clamp(o.SBlur);
  o.SOpasity = l.Opacity.Clamp(o.SOpasity);
  o.LOpasity = l.Opacity.Clamp(o.LOpasity);
  o.LScale = l.LogoScale.Clamp(o.LScale);
  o.LinesOpasity = l.Opacity.Clamp(o.LinesOpasity);
  o.LinesECenterX = l.LinesEmptyCentre.Clamp(o.LinesECenterX);
  o.LinesECenterY = l.LinesEmptyCentre.Clamp(o.LinesECenterY);
  o.LinesThickness = l.LinesThickness.Clamp(o.LinesThickness);
  // An angle of -90 becomes -54.
  o.LinesAngle = l.LinesAngle.Clamp(o.LinesAngle);
}
