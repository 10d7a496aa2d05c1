// Why a file could not be read, in words for the user.
#pragma once

#include <string>

// The reason the image layer gave for the last failed read of the file, else what can be
// told from the file itself (missing, empty), else a general one.
std::string LoadFailureReason(const std::string& file, const std::string& reader_reason = {});
