/*
 * Settles in the constructor whether pictures go through the file's ICC profile, then has Convert
 * apply that to each bitmap, with a plain pixel conversion when the profile is not used or fails.
 */
#include "codecs/photo/psd/psd_display.h"

#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"

TPsdDisplayConversion::TPsdDisplayConversion(TIOParamsVals& params, bool icc_read) : params_(params) {
  if (!icc_read || !PxGlobalSettings().EnableCMS || !params.fInputICCProfile) return;
  const TPxICC& input = *params.fInputICCProfile;
  if (!input.IsValid() || input.IsApplied()) return;
  // Without an output profile of their own, images are shown in sRGB.
  TPxICC& output = params.OutputICCProfile();
  if (!output.IsValid()) output.Assign_sRGBProfile();
  through_profile_ = output.IsValid();
}

bool TPsdDisplayConversion::Convert(TPxBitmap& bitmap) {
  if (bitmap.IsEmpty() || bitmap.PixelFormat() == px1g) return true;
  if (through_profile_ &&
      params_.fInputICCProfile->ConvertBitmap(bitmap, px24RGB, params_.fOutputICCProfile.get()))
    return true;
  // Tested after the profile step, because a px24RGB bitmap may still need its colours converted.
  if (bitmap.PixelFormat() == px24RGB) return true;
  TPxBitmap converted;
  if (!PxConvertBitmap(bitmap, converted, px24RGB)) return false;
  bitmap = std::move(converted);
  return true;
}
