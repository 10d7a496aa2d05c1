// How the pixels of a container lie in headerless data: the sample type and channel count
// its pixel format gives, the stored length of a row or plane row, and the channel order.
#pragma once

#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"

enum class TRawSample : uint8_t { kNone, kBit, kByte, kWord, kFloat };

struct TRawLayout {
  TRawSample sample = TRawSample::kNone;
  int channels = 0;
  int width = 0;
  int height = 0;
  bool planar = false;   // one plane per channel (3- and 4-channel formats only)
  bool swap_rb = false;  // the data's colour order is the reverse of the container's
  Int64 row_bytes = 0;   // one stored row: interleaved pixels, or one channel of a plane
  Int64 pixel_bytes_in_row = 0;  // bytes of the container row that hold pixels

  bool Valid() const { return sample != TRawSample::kNone && width > 0 && height > 0; }
  int SampleBytes() const {
    return sample == TRawSample::kWord ? 2 : sample == TRawSample::kFloat ? 4 : 1;
  }
};

// Bytes of n bits padded to a multiple of align bits. Every alignment gives a length that
// covers the bits: one below 1 pads nothing (byte rows), one that is not a multiple of 8
// rounds the padded bits up to whole bytes.
Int64 RawRowLength(Int64 bits, Int64 align);

// The layout of the container's pixels under the parameters; kNone for the pixel formats
// the data cannot hold (32-bit RGB, CIELab, empty).
TRawLayout RawLayoutOf(const TPxBitmap& Bitmap, const TIOParamsVals& IOParams);

// Exchanges red and blue of the width pixels of a 24- or 48-bit row.
void RawSwapRedBlue(Byte* Row, int Width, TRawSample Sample);
