// What a code stream's size marker claims, checked against the bytes there are before the
// library sees it: the library sets up every tile the marker counts while it reads the
// headers, so a few hundred bytes could otherwise make it build tens of thousands of tiles.
#pragma once

#include <string>

#include "platform/core/stream.h"

// True when the code stream (bare, or in the JP2 box at the stream's position) has a size
// marker whose tiles could each be in the data; otherwise False with the reason. The
// position is restored.
bool J2kSizeIsPlausible(TStream& stream, std::string& reason);
