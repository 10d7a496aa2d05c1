// The run-length coding that document filters decode (RunLengthDecode): a byte n below 128
// leads n + 1 literal bytes, a byte n above 128 repeats the next byte 257 - n times, and 128
// ends the data.
#pragma once

#include <vector>

#include "platform/core/types.h"

// Appends Length bytes coded as one block, the end byte included, to Destination; answers
// the length of what it appended. Runs of 2 to 128 equal bytes become a repeat; a literal
// grows while each byte differs from the one before it, up to 128 bytes.
Int64 PackBitsEncode(const Byte* Source, Int64 Length, std::vector<Byte>& Destination);
