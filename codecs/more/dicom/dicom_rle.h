// Frames compressed with the DICOM form of run-length coding: up to 15 byte planes, each
// coded as PackBits (the PSD codec's unpacker, which never writes past the plane).
#pragma once

#include <vector>

#include "codecs/more/dicom/dicom_context.h"

// Decodes the frame held in Frame (the fragment's bytes, header first) into Bitmap.
void DecodeDicomRleFrame(TDICOMContext& Ctx, const std::vector<Byte>& Frame, TPxBitmap& Bitmap);
