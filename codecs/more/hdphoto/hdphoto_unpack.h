// Rows of the library's pixel formats into rows of the container and its alpha channel.
#pragma once

#include "codecs/more/hdphoto/hdphoto_formats.h"
#include "platform/core/types.h"

// Turns width pixels of src (the library's row) into dest (the container's row) and alpha
// (the alpha channel's row, or nullptr for a format without one). For the in-place steps
// (kDirect, kInvertCmyk, kRgbSwap) src and dest are the same row.
void UnpackHdpRow(THdpUnpack unpack, const Byte* src, Byte* dest, Byte* alpha, int width);

// The reverse for writing: the container's row (px24RGB or pxCMYK, with its alpha row or
// nullptr) as the library's 32bppBGRA, 24bppBGR, 64bppRGBA or 32bppCMYK row.
void PackHdpRow(TPxPixelFormat pf, const Byte* src, const Byte* alpha, Byte* dest, int width);
