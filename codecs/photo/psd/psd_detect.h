// The Photoshop file header test.
#pragma once

#include "platform/core/stream.h"

// True when the 26-byte header at the current position has the signature "8BPS", version
// 1, 1 to 24 channels, a depth of 1 to 16 and a colour mode below 10. The position is
// restored; a failing stream's exception passes.
Boolean IsPhotoshopStream(TStream& Stream);
