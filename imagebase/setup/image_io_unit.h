// The image layer's set-up: the codecs' defaults in the global slots (the LZW coders), the
// format registry and colour management. It runs once per process, on the first use of the
// layer from any thread (the registry, a parameters object, an I/O object), so that no
// program, thread, test or benchmark has to remember to call it.
//
// The codecs sit above this library, so they hand their part in instead of being called by
// name: each adds a step while the program starts (a static registration), and the set-up
// runs the steps before it builds the registry.
#pragma once

#include "platform/pximage/global_settings.h"

using TImageIOUnitStep = void (*)(TPxGlobalSettings& Settings);

void EnsureImageIOUnit();
// Adds a step to the set-up; a step already added is not added twice. A step that arrives
// after the set-up has run (another start-up object used the layer first) runs at once.
// Returns true, so that a registration can initialise a constant.
bool AddImageIOUnitStep(TImageIOUnitStep Step);
// Empties the format registry at the very end.
void FinalizeImageIOUnit();
