// Numbers shown to and typed by the user.
#pragma once

#include <string>

// "150" and "150%" give 150; an empty or non-numeric text gives -1.
int ParseZoomPercent(const std::string& text);

// Formats with a picture of "0" (a digit always shown), "#" (a digit shown when needed),
// one "." and "," (thousands grouping) such as "0.###"; the decimal separator is "."
// whatever the locale.
std::string FormatFloatDot(const std::string& format, double value);
