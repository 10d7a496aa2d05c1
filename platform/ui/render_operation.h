// How a layer is blended onto what lies below it. Stored templates keep the ordinal and the
// blending lists show the operations in this order, so the order is fixed.
#pragma once

#include <cstdint>

enum TPxRenderOperation : uint8_t {
  roNormal, roAdd, roSub, roDiv, roMul, roOR, roAND, roXOR, roMAX, roMIN, roAverage, roScreen,
  roNegation, roExclusion, roOverlay, roHardLight, roSoftLight, roXFader, roColorEdge, roColorBurn,
  roInverseColorDodge, roInverseColorBurn, roSoftDodge, roSoftBurn, roReflect, roGlow, roFreeze, roEat,
  roSubtractive, roInterpolation, roStamp, roRed, roGreen, roBlue, roHue, roSaturation, roColor,
  roLuminosity, roStereoBW, roStereoColor, roStereoColorDubois, roStereoEven, roStereoOdd,
  roLuminosityAdvanced
};
