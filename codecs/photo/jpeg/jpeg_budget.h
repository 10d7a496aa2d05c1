// What decoding a JPEG costs in memory, asked of the shared allocation budget before the
// library allocates anything for the image: a header can claim 64,000 pixels a side in a
// file of a few hundred bytes, and a progressive image keeps every coefficient of the
// whole image while it decodes.
#pragma once

#include "codecs/photo/jpeg/jpeg_lib.h"
#include "platform/core/types.h"

// The densest Huffman coding spends a bit on each block of 64 pixels (a zero DC difference,
// the AC coefficients ended by runs of blocks); with the container's three bytes a pixel
// and the coefficients kept for the whole image, a byte of data can stand for about 2,500
// bytes of memory. Arithmetic coding goes further; the margin keeps such files readable.
inline constexpr Int64 kJpegExpansion = 4096;

// The container's bytes at the chosen output size and the coefficients the library keeps
// for the whole image (progressive and multi-scan files), once the header has been read
// and the output dimensions calculated.
Int64 JpegDecodeBytes(const jpeg_decompress_struct& Info, Int64 ContainerBytes);

// True when Bytes of decoding fit what DataBytes of file data can describe. The library's
// own memory is then capped at what it needs, so that nothing it allocates later grows past
// the budget either.
bool JpegFitsBudget(jpeg_decompress_struct& Info, Int64 Bytes, Int64 DataBytes);
