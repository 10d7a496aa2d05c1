// The frame editors rewrite whole files: they read the file into memory, build the new
// contents beside it and then put them in place.
#pragma once

#include <string>
#include <vector>

#include "platform/core/stream.h"

// The bytes from the stream's position to its end.
std::vector<Byte> ReadRestOfStream(TStream& stream);
// The whole file, opened for reading while others may read; opening failures raise.
std::vector<Byte> ReadGifFile(const std::string& file_name);
// Replaces the file's contents so that no reader ever sees half of them; raises
// EFCreateError when that fails.
void ReplaceGifFile(const std::string& file_name, const std::vector<Byte>& contents);
