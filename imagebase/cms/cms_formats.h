// How each row form is laid out for the colour engine, and which container pixel format
// holds it.
#pragma once

#include <cstdint>

#include "platform/pximage/color_space.h"
#include "platform/pximage/pixel_format.h"

// Bytes per pixel of a row form; 0 for a value outside the enumeration.
int ColorSpaceBytesPerPixel(int cs);
// The engine's pixel layout for a row form (0 when none). Lab rows are handed over with
// a and b offset by 128: see ToEngineLab.
uint32_t EngineFormatOf(int cs);
// The four-character ICC data colour space a row form needs.
const char* IccSignatureOf(int cs);
// The container format whose rows are this form, pxnull when none.
TPxPixelFormat PixelFormatOfColorSpace(int cs);
// The row form of a container format, -1 when colour management cannot take it.
int ColorSpaceOfPixelFormat(TPxPixelFormat pf);
// The container stores a and b as signed bytes, the engine as bytes offset by 128: the
// same bits with the top one flipped. Works in place.
void FlipLabSign(uint8_t* row, int width);
