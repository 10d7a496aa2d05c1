// The built-in CMYK profile and its sRGB partner: the pixel conversions between the
// container's CMYK and blue-green-red go through them when the global setting
// UseCMYKProfile is on, and through fixed formulas otherwise or when the profile cannot be
// opened. The pair is made once per process, on first use from any thread, and is only
// read afterwards.
#pragma once

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

// Whether the pair is ready; every call after the first gives the first call's answer.
bool LoadBuiltinCmykProfile();
// The unpacked profile bytes and their count (nullptr, 0 when it could not be unpacked).
const Byte* BuiltinCmykProfileBytes(size_t& length);

TRGB CmykToRgb(TCMYK Value);
TCMYK RgbToCmyk(TRGB Value);
// Count CMYK pixels (4 bytes, 255 = no ink) to blue-green-red (3 bytes). With Weights,
// each output pixel i moves toward the converted colour by Weights[i] / 262144.
void CmykRowToRgb(const Byte* Source, Byte* Dest, Integer Count, const Integer* Weights);
// Count blue-green-red pixels to CMYK.
void BgrRowToCmyk(const Byte* Source, Byte* Dest, Integer Count);
