// The Targa header test. Targa has no signature, so the test only checks that the 18-byte
// header is plausible; content detection runs it after the formats that have one.
#pragma once

#include "platform/core/stream.h"

// True when the image type is 1, 2, 3, 9, 10 or 11, the pixel depth 1, 4, 8, 16, 24 or 32,
// the colour-map type below 2 and neither width nor height 0. The position is restored; a
// failing stream's exception passes.
Boolean IsTargaStream(TStream& Stream);
