// Text marks: the scale their font heights are stored at, and their line breaks.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/types.h"

// Font heights of text marks are stored at this scale (per thousand of the font's size);
// it is also the creation scale written with each text.
constexpr Integer kAnnotTextScale = 7500;

// A stored height at the mark's creation scale (0 meaning this system's scale) brought to
// this system's scale. A text made at this system's scale keeps its height exactly: a
// round trip through whole font sizes would shrink 13 to 12.
Integer AnnotHeightFromScale(Integer lfHeight, Cardinal creationScale);
// The font size a stored height stands for, and back.
Integer AnnotHeightToFontSize(Integer lfHeight);
Integer FontSizeToAnnotHeight(Integer fontSize);

// The file ends lines with CR LF; a text box ends them with LF. Converting a text that
// already has CR LF keeps it as it is, so a text does not grow a CR on every round trip.
std::string AnnotTextToLines(std::string_view stored);
std::string AnnotTextFromLines(std::string_view lines);
