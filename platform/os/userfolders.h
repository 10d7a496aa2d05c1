// The user's standard folders, addressed by the folder numbers the application stores and
// passes around (desktop 0, application data 26, pictures 39).
#pragma once

#include <string>

constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_MYPICTURES = 39;

// The folder's path without a trailing delimiter, or "" for an unknown number or when the
// desktop does not name one. The folder is not created.
std::string GetSpecialFolder(int csidl);
