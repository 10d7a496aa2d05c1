// Puts the built-in LZW coders into the global default slots, from which every parameters
// object copies them when its defaults are set. The image layer runs it once, on its first
// use: this library hands it in as a set-up step while the program starts.
#pragma once

#include "platform/pximage/global_settings.h"

void InstallDefaultLzwCoders(TPxGlobalSettings& settings);
