// The multi-byte integers of the wireless bitmap header: 7 bits a byte, most significant
// group first, a set high bit announcing another byte.
#pragma once

#include <string>

#include "platform/core/stream.h"

// Reads at most four bytes; answers False when the stream ends first.
bool ReadWbmpInt(TStream& Stream, Cardinal& Value);
// Appends the value in as few bytes as it needs.
void AppendWbmpInt(std::string& Out, Cardinal Value);
