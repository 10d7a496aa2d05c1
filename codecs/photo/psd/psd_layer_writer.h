// The layer section of a written file: records, then each layer's channels.
#pragma once

#include "codecs/photo/psd/psd.h"

// Writes the layer and mask information (its length included). layers hold bitmaps already
// in the file's format (masks 8-bit gray); depth is the file's. False when the stream failed.
bool WritePsdLayers(TStream& stream, TProgressRec& progress, const TPxLayerList& layers,
                    const std::vector<const TPxBitmap*>& bitmaps, int depth);
