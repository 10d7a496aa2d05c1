/*
 * Overwrites a watermark record with starting values, for text, image and lines alike whatever the
 * type, so the fields the chosen type does not need are defined too.
 */
#include "app/watermarkdefaults.h"

void DefaultWatermarkOptions(TWatermarkType wtype, TWatermarkOptions& options) {
  options.WatermarkType = wtype;
  // Only the corner depends on the type: text starts at the lower left, any other type at the
  // lower right.
  options.PositionZone = wtype == wtText ? wpLeftBottom : wpRightBottom;
  options.PosX = 10;
  options.PosY = 10;
  options.Text = "Sample watermark";
  options.TextFont.Name = "Verdana";
  options.TextFont.Size = 52;
  options.TextFont.Color = RGBToColor(0xEC, 0x79, 0x2C);
  options.TextFont.Style = {};
  options.TextBlending = roNormal;
  options.SBlending = roNormal;
  options.LBlending = roNormal;
  options.TextOpasity = 256;
  options.TextBlur = 0;
  options.Shadow = true;
  options.SOffsetX = 2;
  options.SOffsetY = 2;
  options.SColor = clBlack;
  options.SBlur = 2;
  options.SOpasity = 160;
  // Clearing keeps a reused record from carrying over an earlier path.
  options.LPath.clear();
  options.LOpasity = 256;
  options.LScale = 100;
  options.LinesColor = RGBToColor(0xA0, 0xA0, 0xA4);
  options.LinesOpasity = 60;
  options.LinesECenterX = 24;
  options.LinesECenterY = 13;
  options.LinesThickness = 30;
  options.LinesAngle = 0;
}
