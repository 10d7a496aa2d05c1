// Text chunks: keywords and texts are Latin-1 in the file and UTF-8 in the parameters.
#pragma once

#include <string>

// The keyword as the library accepts it: Latin-1 printable characters only, no leading,
// trailing or doubled spaces, at most 79 bytes. Empty when nothing of it is usable; such a
// chunk is left out instead of failing the save.
std::string PngKeyword(const std::string& utf8_key);
