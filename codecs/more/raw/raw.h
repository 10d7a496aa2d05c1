// Camera RAW files through the RAW decoders. The content test IsCameraRawStream lives in
// raw_detect.h.
#pragma once

#include "codecs/more/raw/raw_detect.h"
#include "imageio/params/params.h"
#include "imageio/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Decodes the sensor data into an RGB bitmap and reads the file's EXIF data. Preview fills
// the parameters only. Failure sets the abort flag.
void DecodeCameraRaw(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                     Boolean Preview);

// Reads the heap of a Canon CRW file from position 0 into the EXIF fields (texts, size),
// the maker note (its records of 16-bit values) and EXIF_Bitmap (the smallest JPEG stored).
// A stream that is no CRW file changes nothing.
void ReadCrwExif(TStream& Stream, TIOParamsVals& IOParams);

// Loads the largest JPEG stored in the heap of a Canon CRW file into Bitmap; Bitmap is left
// empty when there is none.
void ExtractCrwJpeg(TPxBitmap& Bitmap, TStream& Stream);
