// From a decoded JPEG's component planes to whole pixels: the reference decoders' "fancy"
// (triangle) upsampling of subsampled components and their YCbCr to RGB arithmetic, so that
// colour samples equal theirs too.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/types.h"

// One component's samples as decoded, Width x Height of them (its own, subsampled size),
// Stride apart.
struct TJpegPlane {
  const Word* Samples = nullptr;
  ptrdiff_t Stride = 0;
  int Width = 0;
  int Height = 0;
};

// Scales Plane up by the whole factors XScale and YScale into OutWidth x OutHeight samples,
// each written OutStep apart (components interleaved), row after row.
void UpsampleJpegPlane(const TJpegPlane& Plane, int XScale, int YScale, int OutWidth, int OutHeight, Word* Out,
                       int OutStep);

// Turns interleaved Y, Cb, Cr samples of Precision bits into R, G, B in place.
void JpegYccToRgb(Word* Samples, size_t Pixels, int Precision);
