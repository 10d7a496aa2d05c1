// The JPEG format's entry points: reading an image with its metadata, writing one, and the
// small stream routines other formats use on embedded JPEG data.
#pragma once

#include "codecs/photo/jpeg/jpeg_detect.h"
#include "codecs/photo/jpeg/jpeg_exception.h"
#include "imageio/progress.h"
#include "platform/core/stream.h"
#include "platform/core/types.h"

class TPxBitmap;
class TIOParamsVals;

// Reads one image from Stream into Bitmap and fills IOParams. TablesStream (may be
// nullptr) holds a table-only datastream read first (JPEG data inside TIFF). MaxRows below
// 0 reads every row. Answers the rows decoded: 0 for a preview (parameters only) and when
// the EXIF thumbnail was delivered instead of the image. Failure sets the abort flag;
// library errors never pass out.
Integer DecodeJpeg(TStream& Stream, TStream* TablesStream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                   TProgressRec& Progress, bool Preview, bool RawYCbCr, bool ReadMetadata, bool InvertCMYK,
                   bool ReleaseICC, bool ReadICC, Integer MaxRows, bool NativePixelFormat);

// Writes Bitmap as one JPEG datastream at Stream's position with the options of IOParams.
// Failure sets the abort flag; a library error also raises EPxJpegException.
void EncodeJpeg(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);

// Assembles the ICC profile from the APP2 chunks ahead of the image into
// IOParams.InputICCProfile(). The stream position is restored.
void ReadJpegIccProfile(TStream& Stream, TIOParamsVals& IOParams);

// Bytes from the position up to and including the end-of-image marker (or to the end of
// the stream). The stream position is restored.
Integer GetJpegStreamLength(TStream& Stream);
