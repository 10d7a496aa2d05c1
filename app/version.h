// The program's own version, compared with the update server's and shown in the About box.
#pragma once

inline constexpr double kProgramVersion = 2015.0705;
inline constexpr const char* kReleaseDate = "July 5, 2015";
