// The DICOM part-10 file test.
#pragma once

#include "platform/core/stream.h"

// True when the four bytes 128 bytes past the current position (after the preamble) are
// "DICM". The position is restored; a failing stream's exception passes.
Boolean IsDicomStream(TStream& Stream);
