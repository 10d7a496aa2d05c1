// The JPEG format's entry points: reading an image with its metadata, writing one, and the
// small stream routines other formats use on embedded JPEG data.
#pragma once

#include "codecs/photo/jpeg/jpeg_detect.h"
#include "codecs/photo/jpeg/jpeg_exception.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/core/types.h"

class TPxBitmap;
class TIOParamsVals;

// How DecodeJpeg reads. The defaults are what opening a photo to look at it wants, so a
// call site names only what it does differently.
struct TJpegDecodeOptions {
  // A table-only datastream read before the image (JPEG data inside TIFF); nullptr when the
  // image carries its own tables.
  TStream* Tables = nullptr;
  bool Preview = false;            // parameters only, no pixels
  // Three-component rows in the order the file codes them (Y, Cb, Cr or red, green, blue),
  // with no colour conversion: TIFF pages that say their JPEG data is RGB.
  bool RawComponents = false;
  bool ReadMetadata = true;        // IPTC, EXIF and XMP from the saved markers
  // CMYK samples are the inks themselves (JPEG data inside TIFF), not the inverted samples
  // standalone files hold.
  bool InvertCMYK = false;
  bool ReleaseICC = true;          // free the profile's transform once the rows are converted
  bool ReadICC = true;             // assemble the embedded profile first
  Integer MaxRows = -1;            // below 0: every row
  bool NativePixelFormat = false;  // gray and CMYK files keep their own container format
};

// Reads one image from Stream into Bitmap and fills IOParams. Answers the rows decoded: 0
// for a preview (parameters only) and when the EXIF thumbnail was delivered instead of the
// image. Failure sets the abort flag; library errors never pass out.
Integer DecodeJpeg(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                   const TJpegDecodeOptions& Options = {});

// The same read with every option spelled out in order, for callers written against the
// positional form.
Integer DecodeJpeg(TStream& Stream, TStream* TablesStream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                   TProgressRec& Progress, bool Preview, bool RawComponents, bool ReadMetadata, bool InvertCMYK,
                   bool ReleaseICC, bool ReadICC, Integer MaxRows, bool NativePixelFormat);

// How EncodeJpeg writes beyond what IOParams says.
struct TJpegEncodeOptions {
  // CMYK written as the inks themselves, as JPEG data inside TIFF holds them, instead of the
  // inverted samples of standalone files.
  bool InvertCMYK = false;
};

// Writes Bitmap as one JPEG datastream at Stream's position with the options of IOParams.
// Failure sets the abort flag; a library error also raises EPxJpegException.
void EncodeJpeg(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                const TJpegEncodeOptions& Options = {});

// Assembles the ICC profile from the APP2 chunks ahead of the image into
// IOParams.InputICCProfile(). The stream position is restored.
void ReadJpegIccProfile(TStream& Stream, TIOParamsVals& IOParams);

// Bytes from the position up to and including the end-of-image marker (or to the end of
// the stream). The stream position is restored.
Integer GetJpegStreamLength(TStream& Stream);
