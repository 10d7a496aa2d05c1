// Sets the desktop background through the desktop's own mechanism: KDE Plasma's shell,
// GNOME's settings, else the desktop portal. The picture's placement style is left as the
// desktop has it.
#pragma once

#include <string>

// Raises Exception with a text the user can read when no desktop mechanism accepted it.
void SetWallpaper(const std::string& file_name);
