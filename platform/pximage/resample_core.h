// The resampling loops over raw interleaved pixel rows, apart from the image container so
// that the container layer, the renderer and the benchmarks share one implementation.
#pragma once

#include <cstddef>

#include "platform/core/types.h"
#include "platform/pximage/resample_filter.h"

enum class TSampleType : uint8_t { U8, U16, F32 };

// A source region: `height` rows of `width` pixels.
struct TResampleSource {
  const Byte* bits = nullptr;  // the first pixel of the first row
  ptrdiff_t stride = 0;        // bytes from one row to the next
  int width = 0, height = 0;
};

// A window of a destination that is width x height pixels large (possibly only virtually:
// a zoomed view computes just what it shows). The window's rows are written to `bits`.
struct TResampleTarget {
  Byte* bits = nullptr;  // the start of the row that receives the window's first row
  ptrdiff_t stride = 0;
  int x = 0;             // the pixel column of `bits` that receives the window's first column
  Int64 width = 0, height = 0;
  Int64 x0 = 0, y0 = 0;  // the window's top-left corner in destination coordinates
  int cols = 0, rows = 0;
};

// A convolution with the kernel, separable: vertical pass into one intermediate row, then
// horizontal. 8-bit samples use fixed-point weights; 16-bit and float samples use floats.
void ResampleWeighted(const TResampleSource& src, TSampleType type, int channels,
                      const TResampleTarget& dst, const TResampleKernel& kernel);

// The vector units the 8-bit convolution may use: the widest the processor has (AVX2 over
// SSE2), SSE2 alone, or none (the plain loops). All give the same pixels; the switch lets
// tests compare them.
enum class TResampleVectors : uint8_t { Widest, Sse2, None };
void SetResampleVectors(TResampleVectors vectors);

// Nearest neighbour for pixels of whole bytes (1 to 8 bytes each).
void ResampleNearestBytes(const TResampleSource& src, int bytes_per_pixel,
                          const TResampleTarget& dst);

// Nearest neighbour for 1-bit pixels, most significant bit first.
void ResampleNearestBits(const TResampleSource& src, const TResampleTarget& dst);

// Each destination sample is the minimum (or maximum) of the source samples its pixel covers.
void ResampleProjected(const TResampleSource& src, TSampleType type, int channels,
                       const TResampleTarget& dst, bool take_min);
