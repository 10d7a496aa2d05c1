// Why a file could not be read, in words for the user.
#pragma once

#include <string>

// What can be told from the file itself (missing, empty), else that it is damaged or of no
// readable kind followed by the reason the image layer gave for the failed read, where it
// gave one.
std::string LoadFailureReason(const std::string& file, const std::string& reader_reason = {});

// What the viewer and the browser show for a file that could not be read: its name on the
// first line, then the reason.
std::string LoadFailureText(const std::string& file, const std::string& reader_reason);
