// The portable bitmap, graymap and pixmap header test.
#pragma once

#include "platform/core/stream.h"

// Reads at most 501 header tokens, comments skipped: the first must be P1 to P6, then the
// width and the height (decimal; anything else counts as -1), and for P2, P3, P5, P6 one
// more token. True when width and height are both above 0. The position is restored; a
// failing stream's exception passes.
Boolean IsPxmStream(TStream& Stream);
