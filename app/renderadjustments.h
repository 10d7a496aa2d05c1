// The viewer's adjustments as image operations, in the one order that the live preview and
// the save threads share, so that a saved picture is its preview.
#pragma once

#include "app/imptypes.h"

class TPxImageProc;

// True when no preview step would change a pixel: gamma 1.0, brightness, contrast, the
// three channels, luminance, saturation, tint and sharpness 0, temperature 6500. The
// one-shot effects and the rotation are not part of the preview.
bool PreviewIsNeutral(const TRenderOptions& Options);

// Gamma; brightness and contrast (saturation 0); the channels; temperature; tint; hue,
// saturation and luminance (hue 0); sharpening (neighbourhood 4) -- each only when its
// values are not neutral.
void ApplyAdjustments(TPxImageProc& Proc, const TRenderOptions& Options);

// One one-shot effect with the constants the viewer and the save threads use; any other
// value changes nothing.
void ApplyRenderEffect(TPxImageProc& Proc, TRenderEffect Effect);
