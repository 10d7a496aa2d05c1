// Frames compressed with the DICOM form of run-length coding: up to 15 byte planes, each
// coded as PackBits.
#pragma once

#include <vector>

#include "codecs/more/dicom/dicom_context.h"

// Expands PackBits data into out (sized to the bytes asked for); stops when out is full or the
// data ends. Answers the bytes produced: runs never write past out.
size_t DecodeDicomRle(const Byte* Data, size_t Size, Byte* Out, size_t OutSize);

// Decodes the frame held in Frame (the fragment's bytes, header first) into Bitmap.
void DecodeDicomRleFrame(TDICOMContext& Ctx, const std::vector<Byte>& Frame, TPxBitmap& Bitmap);
