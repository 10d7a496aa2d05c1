// Frames stored as plain samples.
#pragma once

#include <vector>

#include "codecs/more/dicom/dicom_context.h"

// The bytes one uncompressed frame takes in the file: packed 12-bit samples take a byte and
// a half, the others their allocation.
Int64 DicomNativeFrameBytes(const TDICOMContext& Ctx);

// Decodes the frame at the position into Bitmap, windowed and inverted as its kind asks.
// Unsupported layouts decode nothing; a frame the file does not hold sets the abort flag.
void DecodeDicomNativeFrame(TDICOMContext& Ctx, TPxBitmap& Bitmap);
