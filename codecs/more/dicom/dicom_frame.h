// Finding one frame of the pixel data and decoding it by the transfer syntax.
#pragma once

#include "codecs/more/dicom/dicom_context.h"

// The position is at the first byte of the pixel data's value. Decodes the frame
// ImageIndex (limited to the frames there are) into Bitmap.
void DecodeDicomPixelData(TDICOMContext& Ctx, TPxBitmap& Bitmap);

// Decodes the JPEG image at Pos (the one a file gives in place of its pixel data).
void DecodeDicomThumbnail(TDICOMContext& Ctx, Int64 Pos, TPxBitmap& Bitmap);
