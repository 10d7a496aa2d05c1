// Camera RAW files through the RAW decoders. The content test IsCameraRawStream lives in
// raw_detect.h.
#pragma once

#include "codecs/more/raw/raw_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Decodes the sensor data into an RGB bitmap and reads the file's EXIF data. Preview fills
// the parameters only. Failure sets the abort flag.
void DecodeCameraRaw(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                     Boolean Preview);

// The EXIF data of a RAW file from position 0: from its TIFF structure (the fields, the
// thumbnail and the resolution, rounded to whole dots per inch) or, without one, from a CRW
// heap. Answers the TIFF structure's offset, -1 without one; HasResolution tells whether the
// file gave a resolution. The stream is left at position 0.
Int64 ReadRawFileExif(TStream& Stream, TIOParamsVals& IOParams, bool& HasResolution);

// Reads the heap of a Canon CRW file from position 0 into the EXIF fields (texts, size),
// the maker note (its records of 16-bit values) and EXIF_Bitmap (the smallest JPEG stored).
// A stream that is no CRW file changes nothing.
void ReadCrwExif(TStream& Stream, TIOParamsVals& IOParams);

// Loads the largest JPEG stored in the heap of a Canon CRW file into Bitmap; Bitmap is left
// empty when there is none.
void ExtractCrwJpeg(TPxBitmap& Bitmap, TStream& Stream);

// Rebuild an upright image from Fuji's rotated sensor layout (px48RGB and px24RGB bitmaps).
// The decode road does not need them: the decoders deliver Fuji's images upright. Answer
// False, the bitmap unchanged, when its first row has no lit pixel to take the layout from.
bool UnrotateFuji48(TPxBitmap& Bitmap);
bool UnrotateFuji24(TPxBitmap& Bitmap);
