// How a second start finds the running instance's main window: the settings file
// publishes a number under "Handle", and the main window listens on a hand-over channel
// named after it. The process id serves as the number: it is unique among the user's
// running programs and never 0.
#pragma once

#include <string>

#include "platform/core/types.h"

Int64 MainWindowHandle();
std::string MainWindowChannel(Int64 handle);
