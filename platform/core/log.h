// The program's diagnostic log: one line each on the standard error stream, where a desktop
// session's journal or a terminal keeps it.
#pragma once

#include <string_view>

// Writes "Brackwater: " and Text as one line; lines from several threads never interleave.
void LogLine(std::string_view Text);
