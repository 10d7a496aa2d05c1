// Pieces of the JPEG reader that stand on their own: the choice of the scale, the
// resolution of the JFIF header, the rows handed to the container, and the metadata taken
// from the saved markers.
#pragma once

#include "codecs/photo/jpeg/jpeg_lib.h"

#include "imagebase/params/params_format_fields.h"
#include "imagebase/params/progress.h"
#include "platform/core/types.h"

class TPxBitmap;
class TIOParamsVals;
struct TJpegErrorManager;

// The library's scale denominator (1, 2, 4 or 8) for the wanted scale. With
// ioJPEG_AUTOCALC, the smallest decode that still covers WantedWidth x WantedHeight; 1 when
// either wanted side is not above 0.
int JpegScaleDenominator(TIOJPEGScale Scale, Integer ImageWidth, Integer ImageHeight, Integer WantedWidth,
                         Integer WantedHeight);

// Resolution in dots per inch from the JFIF header. Answers False when the header gives
// none (no JFIF marker, an aspect ratio only, a zero density or an unknown unit).
bool JfifResolution(const jpeg_decompress_struct& Info, Integer& DpiX, Integer& DpiY);

// How decoded rows reach the container.
struct TJpegRowTarget {
  TPxBitmap* Bitmap = nullptr;
  TIOParamsVals* IOParams = nullptr;
  // The rows the library delivers: JCS_GRAYSCALE, JCS_EXT_BGR, JCS_YCbCr or JCS_CMYK.
  J_COLOR_SPACE Rows = JCS_UNKNOWN;
  bool ColorManaged = false;  // BGR rows go through the colour converter with the profile
  bool InvertCMYK = false;
};

// Reads rows until the image or MaxRows ends or the abort flag is set; answers the rows
// read. A library error passes as EPxJpegException.
Integer ReadJpegRows(jpeg_decompress_struct& Info, TJpegErrorManager& Errors, const TJpegRowTarget& Target,
                     Integer MaxRows, TProgressRec& Progress);

// The resolution once EXIF has been read: a real JFIF resolution stays; without one a
// usable EXIF resolution (unit 3: per centimetre, else per inch) replaces DpiX and DpiY,
// truncated to whole dots per inch.
void ApplyExifResolution(bool HasJfifResolution, Double ExifX, Double ExifY, Integer ExifUnit, Integer& DpiX,
                         Integer& DpiY);

// IPTC, EXIF (with its resolution and the turn of the image) and XMP from the marker list.
// HasJfifResolution tells whether the JFIF header gave a real resolution, which EXIF
// then does not override.
void ReadJpegMetadata(TPxBitmap& Bitmap, TIOParamsVals& IOParams, bool HasJfifResolution);
