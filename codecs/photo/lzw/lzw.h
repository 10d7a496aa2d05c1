// The built-in LZW coders: GIF image data (variable width, least significant bit first, in
// sub-blocks) and TIFF strips and PDF streams (9 to 12 bits, most significant bit first,
// early change). Their shapes are the slot types of platform/pximage/lzw_slots.h; codecs
// reach them through those slots, never by name.
#pragma once

#include "platform/pximage/lzw_slots.h"

void GifLzwDecode(TStream& Stream, Integer Height, Integer Width, Boolean Interlaced, Byte* FData);
void GifLzwEncode(TStream& Stream, Integer Height, Integer Width, Boolean Interlaced,
                  const Byte* FData, Integer BitsPerPixel);
Byte* TiffLzwDecode(const Byte* CompBuf, Integer CompLen, Integer LineSize, void*& Id,
                    Integer FillOrder);
void TiffLzwEncode(const Byte* indata, Integer inputlen, TStream& outstream, void*& id);
