// The default colour converter that readers and writers call through the global setting
// ConvertColorFunction: through the image's input profile when colour management is on
// and the profile fits, else by fixed formulas.
#pragma once

#include "platform/core/types.h"
#include "platform/pximage/color_space.h"
#include "platform/pximage/global_settings.h"

class TIOParamsVals;

// Turns one row of ImageWidth pixels from one form into another. The input row is never
// changed. IOParams may be nullptr (no profile). Formula path: every input form to BGR;
// BGR to RGB, CMYK, CIELab, Gray8 and RGB48; other pairs go through BGR; an output form
// outside these (CMYK6, RGB48_SE, YCbCr) is not written.
void ConvertScanlineColors(void* InputScanline, TPxColorSpace InputColorSpace, void* OutputScanline,
                           TPxColorSpace OutputColorSpace, Integer ImageWidth, TIOParamsVals* IOParams);

// The converter codecs call: the global setting ConvertColorFunction, or
// ConvertScanlineColors when none is installed.
TPxConvertColorFunction ActiveColorConverter();

// Makes ConvertScanlineColors the global converter and the built-in CMYK profile the
// container's CMYK conversions (while UseCMYKProfile is on). Run once at start-up, before
// the image layer is used from other threads.
void InstallColorManagement();
