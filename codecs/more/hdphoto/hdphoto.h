// HD Photo images through the codec library; the registry offers the format only where the
// library loads (imageio/registry/hdphoto_available.h).
#pragma once

#include <string>

#include "imageio/params/params.h"
#include "imageio/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Decodes the frame ImageIndex into Bitmap; Preview is not used. Without a bitmap or the
// library the abort flag is set.
void DecodeHdPhoto(TStream& Stream, TPxBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                   Boolean Preview);

// Writes Bitmap with the EXIF data of IOParams. Without the library the abort flag is set.
void EncodeHdPhoto(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);

// The number of frames of the file; 0 without the library.
Integer CountHdPhotoFileFrames(const std::string& FileName);
