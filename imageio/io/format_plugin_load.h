// Loading an external format plug-in: a shared library that adds formats to the registry.
#pragma once

#include <string>

#include "platform/core/types.h"

// Loads the library and registers its formats; answers the type number of the last format
// registered, 0 when none (a missing library included).
Integer LoadFormatPlugin(const std::string& FileName);
