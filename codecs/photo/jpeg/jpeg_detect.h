// The JPEG start-of-image signature test.
#pragma once

#include "platform/core/stream.h"

// Looks for FF D8 FF. With Scan, the current position and the 149 positions after it are
// candidates and the absolute stream position of the first match is the answer; without,
// only the current position is, and a match answers 0. No match answers -1. The position
// is restored; a failing stream's exception passes.
Int64 IsJpegStream(TStream& Stream, Boolean Scan);
