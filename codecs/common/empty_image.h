// Every writer's first check: a container that holds no picture (a load that read nothing)
// is refused before a byte is written, with the reason the user sees, instead of a file of
// a header alone or a library's error.
#pragma once

#include <string>
#include <string_view>

#include "imagebase/params/progress.h"
#include "platform/pximage/bitmap.h"

// True, with the failure "<Writer>: there is no image to write", when Bitmap is empty.
inline bool RefuseEmptyImage(const TPxBitmap& Bitmap, const TProgressRec& Progress, std::string_view Writer) {
  if (!Bitmap.IsEmpty()) return false;
  Progress.Fail(std::string(Writer) + ": there is no image to write");
  return true;
}
