// The multi-page PCX directory test.
#pragma once

#include "platform/core/stream.h"

// True when the first dword is the DCX magic 0x3ADE68B1 and every page offset of the
// directory (up to 1,024, ended by 0) lies inside the stream. The position is restored; a
// failing stream's exception passes.
Boolean IsDcxStream(TStream& Stream);
