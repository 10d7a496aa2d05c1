// The EXIF text form of a date and time, which the parameters' date properties convert.
#pragma once

#include <string>

#include "platform/core/types.h"

// "YYYY:MM:DD HH:MM:SS" read by fixed character positions (separators are not checked);
// 0 when the text is not a valid date and time.
TDateTime ExifTextToDateTime(const std::string& Text);
// The EXIF form of a date and time; "" for 0.
std::string DateTimeToExifText(TDateTime Value);
