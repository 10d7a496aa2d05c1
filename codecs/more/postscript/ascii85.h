// ASCII85, the text form that keeps binary page data 7-bit clean: four bytes become five
// characters from "!" to "u", four zero bytes the single "z".
#pragma once

#include <string>

#include "platform/core/types.h"

// Appends the text of Length bytes to Destination: lines broken with CR LF once they pass 74
// characters, then the end marker "~>" and CR LF. Counter grows by the characters of the
// groups alone, which is what a document's data-length comment counts. No bytes at all are
// written as "!" before the end marker.
void Ascii85Encode(const Byte* Source, Int64 Length, std::string& Destination, Int64& Counter);
