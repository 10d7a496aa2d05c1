// The pixel stage of the TIFF reader: from a page's values to pixels in the container and
// alpha in the mask.
#pragma once

#include <memory>

#include "codecs/photo/tiff/tiff_vars.h"
#include "imagebase/params/progress.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// Chooses the container's pixel format, reads the page's strips or tiles, undoes their
// compression and predictor and converts each row into the container; alpha samples go to
// AlphaMask (created when empty) unless IgnoreAlpha. Bitmap nullptr or Preview: only the
// checks that parameters-only reads share. Failure sets the abort flag of Progress.
void DecodeTiffPixels(TTIFFVars& Vars, TPxBitmap* Bitmap, std::unique_ptr<TPxMask>& AlphaMask,
                      Boolean Preview, Boolean IgnoreAlpha, Boolean IsThumbnail, TProgressRec& Progress);
