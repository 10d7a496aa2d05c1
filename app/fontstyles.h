// Font styles as a GDI-style bit mask and as the words template files store.
#pragma once

#include <string>

#include "platform/core/types.h"
#include "platform/widgets/font_style.h"

// 1 bold, 2 italic, 4 underline, 8 strike-out.
Byte FontStylesToByte(TFontStyles style);
// "fsBold", "fsItalic", "fsStrikeOut", "fsUnderline" for the styles present, in this order,
// without separator.
std::string FontStylesToString(TFontStyles style);
// Every one of the four words found anywhere in the text adds its style.
TFontStyles StringToFontStyles(const std::string& text);
