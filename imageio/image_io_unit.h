// The image layer's set-up: the LZW coders in their global slots, the format registry (whose
// GIF entry depends on those coders) and colour management. It runs once per process, on the
// first use of the layer from any thread (the registry, a parameters object, an I/O object),
// so that no program, thread, test or benchmark has to remember to call it.
#pragma once

void EnsureImageIOUnit();
// Empties the format registry at the very end.
void FinalizeImageIOUnit();
