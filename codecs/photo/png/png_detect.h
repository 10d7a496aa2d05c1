// The PNG signature test.
#pragma once

#include "platform/core/stream.h"

// True when the stream holds 8 bytes at the current position and the first four are
// 0x89 "PNG". The position is restored; a failing stream's exception passes.
Boolean IsPngStream(TStream& Stream);
