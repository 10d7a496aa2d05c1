// The styles a font can carry, as a set.
#pragma once

#include <cstdint>

#include "platform/core/types.h"

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
