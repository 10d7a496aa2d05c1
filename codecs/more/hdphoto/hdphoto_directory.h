// The file's directory looked over before the library parses it. The library, as it is
// built here, ends the whole program (a failed assertion) on some values a damaged file can
// hold; those files are refused with a reason instead.
#pragma once

#include <string>

#include "platform/core/stream.h"

// True when the directory at the stream's position holds nothing the library would stop on;
// the position is put back.
bool CheckHdpDirectory(TStream& Stream, std::string& why);
