// The order in which a GIF image's rows are coded: top to bottom, or the four interlace
// passes (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
#pragma once

#include <vector>

#include "platform/core/types.h"

std::vector<Integer> GifRowOrder(Integer Height, Boolean Interlaced);
