// Turning stored samples into displayed ones: rescale, window and range, and the inversion
// of images whose smallest value is white.
#pragma once

#include "codecs/more/dicom/dicom_context.h"

// Rescales and windows every sample of a px16g (16-bit), px8g or px24RGB (8-bit) bitmap by
// the parameters' DICOM_Range, setting DICOM_WindowCenterOffset.
void ApplyDicomWindow(TDICOMContext& Ctx, TPxBitmap& Bitmap);

// Inverts every sample of a MONOCHROME1 image; other images are left alone.
void ApplyDicomInversion(const TDICOMContext& Ctx, TPxBitmap& Bitmap);

// The window, then the inversion: what a decoded grey frame goes through.
void ApplyDicomWindowAndInversion(TDICOMContext& Ctx, TPxBitmap& Bitmap);
