// Where per-session files (instance locks, hand-over sockets) live: $XDG_RUNTIME_DIR, else
// the temporary folder. No trailing delimiter.
#pragma once

#include <string>

std::string RuntimeFolder();
