// Lossless transforms of a JPEG datastream: the DCT coefficients are turned, mirrored or
// cut out without being decoded, so the picture loses nothing; chosen markers travel along,
// and the EXIF block may be brought in line with the new picture.
#pragma once

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/core/rect.h"
#include "platform/core/types.h"

// The transform codes. Any other code copies the coefficients unchanged.
enum : Integer {
  jtCrop = 1,
  jtFlipHorizontal = 2,
  jtFlipVertical = 3,
  jtTranspose = 4,   // mirror along the main diagonal
  jtTransverse = 5,  // mirror along the other diagonal
  jtRotate90 = 6,    // clockwise
  jtRotate180 = 7,
  jtRotate270 = 8,   // clockwise, that is a quarter turn to the left
};

// Which markers of the input travel to the output.
enum : Integer { jmCopyNone = 0, jmCopyComments = 1, jmCopyAll = 2 };

// A region of whole iMCUs, in pixels.
struct TJpegCropRegion {
  Integer Left = 0, Top = 0, Width = 0, Height = 0;
  constexpr bool operator==(const TJpegCropRegion&) const = default;
};

// CropRect (inclusive bounds) widened to the iMCU grid: the region starts at the iMCU that
// holds (Left, Top) and takes the whole iMCUs needed to reach the rectangle's far edges,
// the rectangle first cut to the image; it stops at the last complete iMCU of the image
// unless it starts inside the partial one at the edge. False when the rectangle is empty or
// lies outside the image.
bool WidenJpegCrop(Integer ImageWidth, Integer ImageHeight, Integer McuWidth, Integer McuHeight, const TRect& CropRect,
                   TJpegCropRegion& Region);

// Reads the JPEG datastream that starts within the first 150 bytes of InStream's position
// and writes it transformed at OutStream's position. Partial iMCUs at an edge that the
// transform would move are cut off, so nothing is ever re-encoded. ForceGrayscale keeps only
// the luminance (YCbCr or gray input only). CopyMarkers picks the markers copied after the
// headers the output writes itself. CropRect serves code jtCrop only. UpdateExif refreshes
// the EXIF block that travels to the output: orientation 1 (except after a crop) and a new
// thumbnail 160 pixels wide; an output without one gets none. Failures set the abort flag
// and raise nothing; the output then holds something undefined.
void TransformJpeg(TStream& InStream, TStream& OutStream, TProgressRec& Progress, Integer Transform,
                   bool ForceGrayscale, Integer CopyMarkers, TRect CropRect, bool UpdateExif);
