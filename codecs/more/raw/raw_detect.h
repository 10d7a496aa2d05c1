// The camera RAW test: whatever the RAW decoders identify as a camera file.
#pragma once

#include "platform/core/stream.h"

// True when the decoders' identification accepts the data at the current position. The
// position is restored; never raises.
Boolean IsCameraRawStream(TStream& Stream);
