// Puts the built-in LZW coders into the global default slots, from which every parameters
// object copies them when its defaults are set. Called once by the image layer's start-up.
#pragma once

#include "platform/pximage/global_settings.h"

void InstallDefaultLzwCoders(TPxGlobalSettings& settings);
