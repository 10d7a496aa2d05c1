// The icon and cursor directory tests; they differ only in the directory's type word.
#pragma once

#include "platform/core/stream.h"

// True when at least 23 bytes follow the position, the 6-byte directory head has reserved
// 0, the type (1 icon, 2 cursor) and a non-zero count, and every 16-byte entry has reserved
// byte 0, a data size above 0 and a data offset not inside the directory read so far. The
// position is restored; a failing stream's exception passes.
Boolean IsIcoStream(TStream& Stream);
Boolean IsCurStream(TStream& Stream);
