// Run-length coding of 4- and 8-bit bitmap rows.
#pragma once

#include <cstddef>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

class TPxBitmap;
class TRowProgress;

// Decodes a whole block of run-length data into Bitmap, starting at the first row of the
// file (the bottom row unless TopDown). Palette set (256 entries): each pixel becomes its
// colour in a px24RGB bitmap; Palette nullptr: its index in a px8p bitmap. Pixels beyond
// the row, rows beyond the image and codes beyond the data are dropped. Progress (may be
// nullptr) is told the rows ended; decoding stops when it reports an abort.
void UnpackBmpRle8(const Byte* Data, size_t Length, bool TopDown, const TRGB* Palette,
                   TPxBitmap& Bitmap, TRowProgress* Progress);
void UnpackBmpRle4(const Byte* Data, size_t Length, bool TopDown, const TRGB* Palette,
                   TPxBitmap& Bitmap, TRowProgress* Progress);

// Worst-case output of the packers for a row of n indices.
inline size_t BmpRlePackBound(size_t n) { return 2 * n + 8; }

// Encodes one row of n indices (one per byte; below 16 for RLE4) into Out, which holds at
// least BmpRlePackBound(n) bytes, ending with the end-of-line code. Answers the length.
size_t PackBmpRle8(const Byte* Indices, size_t n, Byte* Out);
size_t PackBmpRle4(const Byte* Indices, size_t n, Byte* Out);
