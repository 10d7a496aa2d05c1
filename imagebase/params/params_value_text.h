// The text forms of field values that plug-ins read and write: numbers with "." whatever
// the locale, Booleans as "1"/"0", colours as "red,green,blue".
#pragma once

#include <string>
#include <string_view>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

std::string BoolToParamText(bool value);
// "1", "TRUE" and "T" in any letter case are True; anything else is False.
bool ParamTextToBool(std::string_view text);
// Up to 15 significant digits, the shortest general form; large and tiny values with an
// exponent such as "1E20" or "1.5E-7".
std::string FloatToParamText(double value);
// "." or "," as separator; 0 when the text is not a number.
double ParamTextToFloat(std::string_view text);
std::string RGBToParamText(TRGB color);
// Pieces split at ",", trimmed, read as decimal and held to 0..255; a missing or unreadable
// piece gives 0.
TRGB ParamTextToRGB(std::string_view text);
// The local short date form of the user's locale, and back (False when not a date).
std::string DateToParamText(TDateTime value);
bool ParamTextToDate(std::string_view text, TDateTime& value);
