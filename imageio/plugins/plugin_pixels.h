// Rows between a plug-in's buffer and the container: the one byte-order rule of the
// interface (24-bit pixels red first, 48-bit samples big-endian) in both directions.
#pragma once

#include <string>

#include "platform/core/types.h"
#include "platform/pximage/bitmap.h"

// Bits per pixel of a pixel-format code, 0 for a code that is no pixel format.
Integer PluginPixelBits(Integer Code);
// Bytes of one row of Width pixels of the code, -1 when it does not fit an Integer.
Int64 PluginRowBytes(Integer Code, Int64 Width);

// Copies one row of the interface's order into a container row of the same pixel format.
// In both directions Source and Dest are two different rows: the order changes on the way.
void PluginRowToContainer(const Byte* Source, Byte* Dest, Integer Code, Integer Width);
// Copies one container row into the interface's order.
void ContainerRowToPlugin(const Byte* Source, Byte* Dest, Integer Code, Integer Width);
