// Turning what a Photoshop file holds into the 24-bit colour the viewer shows, through the
// file's own ICC profile where colour management asks for it.
#pragma once

#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"

class TPsdDisplayConversion {
 public:
  // Decided once for the whole file, so every layer and the merged image go the same way
  // (converting one marks the profile applied).
  TPsdDisplayConversion(TIOParamsVals& params, bool icc_read);
  // Converts anything but 1-bit pictures and masks to px24RGB; False when memory is short.
  bool Convert(TPxBitmap& bitmap);

 private:
  TIOParamsVals& params_;
  bool through_profile_ = false;
};
