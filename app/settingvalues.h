// Values of the settings file as text: booleans are written "True"/"False" and read in any
// letter case or as a number (0 is False); numbers are decimal.
#pragma once

#include <string>

#include "platform/core/types.h"

std::string BoolToSettingText(bool value);
// Answers False, leaving value alone, when the text is neither a boolean word nor a number.
bool TryParseSettingBool(const std::string& text, bool& value);
// Answers False, leaving value alone, when the text is not a whole number from low to high.
bool TryParseSettingInteger(const std::string& text, Int64 low, Int64 high, Int64& value);
