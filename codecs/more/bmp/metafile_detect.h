// The Windows metafile tests: the 16-bit metafile (with or without its placeable header)
// and the enhanced metafile.
#pragma once

#include "platform/core/stream.h"

// True when the metafile header (at the start, or 22 bytes in after the placeable key
// 0x9AC6CDD7) has type 1, header size 9 and no parameters. The position is restored.
Boolean IsWmfStream(TStream& Stream);
// True when the first record is a header (type 1) whose signature dword at offset 40 is
// " EMF". The position is restored.
Boolean IsEmfStream(TStream& Stream);
