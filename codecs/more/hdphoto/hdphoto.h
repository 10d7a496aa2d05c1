// HD Photo images through the codec library; the registry offers the format only where the
// library loads (imagebase/registry/hdphoto_available.h).
#pragma once

#include <string>

#include "codecs/more/hdphoto/hdphoto_options.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Decodes the frame ImageIndex into Bitmap: in its own pixel format when IOParams asks for
// the native one (1-bit, gray, 16-bit gray, RGB, 48-bit RGB, CMYK held as 255 minus ink),
// else as 1-bit or 24-bit RGB; transparency goes to the alpha channel. GetThumbnail decodes
// the image at a reduced resolution, OriginalWidth and OriginalHeight staying the frame's.
// Without a bitmap, or with Preview, only the parameters are filled. A damaged file, or one
// that claims more pixels than its size can hold, sets the abort flag with the reason.
void DecodeHdPhoto(TStream& Stream, TPxBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                   Boolean Preview);

// The library reads the file, and decodes its pixels, in a child process: a damaged file on
// which it crashes, or that it does not finish within a time that grows with the image's
// pixels, fails with the reason while the program goes on. A cancel ends the child at once.

// Tests only: the time the decoding of pixels is given, in place of the one that grows with
// the image; 0 puts that back.
void SetHdPhotoTimeLimitForTesting(Integer Milliseconds);

// Writes Bitmap with the EXIF data of IOParams, its resolution and, from HDP_ImageQuality and
// HDP_Lossless, its quality; a picture whose orientation (TIFF_Orientation) says it is stored
// turned is written upright, Bitmap left as it is. A failed write sets the abort flag with the
// reason.
void EncodeHdPhoto(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
// The same with every value of the encoder's property bag given.
void EncodeHdPhotoWith(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                       const THdPhotoWriteOptions& Options);

// The number of frames of the file; 0 without the library.
Integer CountHdPhotoFileFrames(const std::string& FileName);
