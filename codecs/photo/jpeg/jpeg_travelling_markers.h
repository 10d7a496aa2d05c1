// The markers of a JPEG datastream that travel to its transformed copy, as the marker
// copying mode chooses them.
#pragma once

#include <cstddef>
#include <functional>

#include "codecs/photo/jpeg/jpeg_lib.h"
#include "platform/core/types.h"

// Calls Visit(marker, payload, length) for every header segment of Input (a whole datastream
// from its start of image) that CopyMarkers (jmCopyNone, jmCopyComments, jmCopyAll) lets
// travel, in order; a JFIF or Adobe marker is left out where Output writes its own. Fill
// bytes before a marker are passed over; a damaged header ends the walk where it stops
// making sense.
void ForEachTravellingMarker(const jpeg_compress_struct& Output, const Byte* Input, size_t Size, Integer CopyMarkers,
                             const std::function<void(Byte Marker, const Byte* Payload, size_t Length)>& Visit);
