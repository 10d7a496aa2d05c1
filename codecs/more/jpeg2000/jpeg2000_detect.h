// The two JPEG 2000 signature tests: the box container and the bare code stream.
#pragma once

#include "platform/core/stream.h"

// True when the stream starts with the signature box: length 12, type "jP  ", contents
// 0x0D0A870A (three big-endian dwords). The position is restored.
Boolean IsJp2Stream(TStream& Stream);
// True when the stream starts with the start-of-codestream marker FF4F followed by the
// image and tile size marker FF51. The position is restored.
Boolean IsJ2kStream(TStream& Stream);
