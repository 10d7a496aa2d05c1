// The ways a layer's pixels combine with the pixels under it. The watermark options list
// them in this order and store the ordinal.
#pragma once

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

enum TPxRenderOperation : uint8_t {
  roNormal,
  roAdd,
  roSub,  // difference
  roDiv,
  roMul,
  roOR,
  roAND,
  roXOR,
  roMAX,  // lighten
  roMIN,  // darken
  roAverage,
  roScreen,
  roNegation,
  roExclusion,
  roOverlay,
  roHardLight,
  roSoftLight,
  roXFader,
  roColorEdge,
  roColorBurn,
  roInverseColorDodge,
  roInverseColorBurn,
  roSoftDodge,
  roSoftBurn,
  roReflect,
  roGlow,
  roFreeze,
  roEat,
  roSubtractive,
  roInterpolation,
  roStamp,
  roRed,
  roGreen,
  roBlue,
  roHue,
  roSaturation,
  roColor,
  roLuminosity,
  roStereoBW,
  roStereoColor,
  roStereoColorDubois,
  roStereoEven,
  roStereoOdd,
  roLuminosityAdvanced,
};
constexpr int kRenderOperationCount = roLuminosityAdvanced + 1;

// True when the operation works on each channel alone (then PxBlendTable applies).
bool PxIsSeparableOperation(TPxRenderOperation op);

// The result of a separable operation for one channel: table[back * 256 + front]. Built
// once per operation on first use; safe to call from several threads.
const Byte* PxBlendTable(TPxRenderOperation op);

// The result of any operation for one pixel. `row` is the destination row, which the
// interlaced stereo operations take their source from.
TRGB PxBlendPixel(TPxRenderOperation op, TRGB back, TRGB front, int row);
