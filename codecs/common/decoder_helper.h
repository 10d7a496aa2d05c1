// The decoders' helper program, in whose child processes the foreign decoder libraries read
// a file's bytes (platform/core/isolated_call.h).
#pragma once

#include <string>

// Where the helper program is: beside the module that holds this code (the program, or the
// RAW plug-in), beside the running program, or where the build put it.
const std::string& DecoderHelper();
