// Weighting colour by coverage while resampling an image with transparency, so that the
// colour hidden under transparent pixels does not bleed into visible edges as a fringe.
#pragma once

#include "platform/pximage/bitmap.h"

// True for the formats whose samples are premultiplied here (8 bits per sample).
bool PxCanPremultiply(TPxPixelFormat pf);

// True when some alpha value in the rectangle is below 255 (the Full flag is not trusted:
// writers of alpha values need not keep it current).
bool PxHasTransparency(const TPxBitmap& alpha, int x, int y, int w, int h);

// A copy of the rectangle of `source` with every sample multiplied by alpha / 255.
bool PxPremultipliedCopy(const TPxBitmap& source, const TPxBitmap& alpha, int x, int y, int w, int h,
                         TPxBitmap& out);

// Divides every sample by its pixel's alpha / 255 again (0 where alpha is 0).
void PxUnpremultiply(TPxBitmap& pixels, const TPxBitmap& alpha);
