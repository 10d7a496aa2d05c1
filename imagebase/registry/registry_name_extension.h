// The extension of a file name as the registry matches it.
#pragma once

#include <string_view>

// From the last dot of the last name component, dot included; "" without one. A name that
// is all extension (".png") has one: hidden files named after their type are still images.
inline std::string_view FileNameExtension(std::string_view file_name) {
  const size_t dot = file_name.find_last_of("./");
  if (dot == std::string_view::npos || file_name[dot] != '.') return {};
  return file_name.substr(dot);
}
