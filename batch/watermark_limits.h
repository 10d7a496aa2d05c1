// The ranges of a watermark's numbers: what the watermark options window offers. The window
// sets its controls from this one table, and a template file's values are brought into it
// when the file is read: template files are passed between users, and a number no window
// could have given would otherwise size the drawing (a blur of two billion, a logo scaled
// by 99999 per cent).
#pragma once

#include <algorithm>

#include "app/imptypes.h"

struct TWatermarkRange {
  int Min;
  int Max;
  int Clamp(int value) const { return std::clamp(value, Min, Max); }
};

struct TWatermarkLimits {
  TWatermarkRange Offset;          // PosX, PosY: from the chosen corner
  TWatermarkRange FontSize;        // pixels
  TWatermarkRange Opacity;         // 0 transparent .. 256 (255 and above opaque)
  TWatermarkRange Blur;            // tenths of a pixel
  TWatermarkRange ShadowOffset;    // SOffsetX, SOffsetY
  TWatermarkRange LogoScale;       // per cent
  TWatermarkRange LinesThickness;  // pixels
  TWatermarkRange LinesEmptyCentre;  // per cent of the picture's side
  TWatermarkRange LinesAngle;      // the lines' clearance from the corners, per cent
};

inline constexpr TWatermarkLimits kWatermarkLimits{
    .Offset = {-100000, 100000},
    .FontSize = {1, 500},
    .Opacity = {0, 256},
    .Blur = {0, 100},
    .ShadowOffset = {-1000, 1000},
    .LogoScale = {1, 500},
    .LinesThickness = {0, 5000},
    .LinesEmptyCentre = {0, 100},
    .LinesAngle = {-54, 53},
};

// Every number of the options brought into its range; the rest is left as it is.
void ClampToWatermarkLimits(TWatermarkOptions& options);
