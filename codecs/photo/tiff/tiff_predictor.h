// Horizontal differencing: each sample was stored as its difference to the same channel's
// sample of the pixel before.
#pragma once

#include "codecs/photo/tiff/tiff_vars.h"
#include "platform/core/types.h"

// Whether the page's rows carry differences: Predictor 2 on LZW or Deflate data of 8 or
// 16 bits per sample.
bool TiffPredictorApplies(const TTIFFVars& Vars);
// Adds every sample to the same channel's sample of the pixel before, from the second
// pixel on: bytes modulo 256, 16-bit samples (in the file's byte order) modulo 65536.
void UndoTiffPredictor(Byte* Row, Integer Width, Integer Channels, Integer BitsPerSample, bool BigEndian);
