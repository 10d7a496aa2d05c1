// The lossless transform codes as the eight ways a picture can lie: an EXIF orientation
// read as the transform that shows it upright, and two transforms done one after the other
// as the one code that does both, so a JPEG is rewritten once whatever led to it.
#pragma once

#include "platform/core/types.h"

// The code that copies the coefficients as they lie: what a transform and its undoing make.
inline constexpr Integer jtKeep = 0;

// The transform that turns a picture stored with this EXIF orientation (1 to 8) upright.
// Orientation 1 and values outside 1 to 8, which no viewer turns by, answer jtKeep.
Integer JpegTransformOfOrientation(Integer Orientation);

// The one transform that does First, then Then. Codes other than the seven that move the
// picture (jtFlipHorizontal to jtRotate270, the crop among them) count as jtKeep.
Integer ComposeJpegTransforms(Integer First, Integer Then);
