// Mixing a row of layer pixels into a row of destination pixels of the same format.
#pragma once

#include "platform/pximage/pixel_format.h"
#include "platform/pximage/render_operation.h"

// front and back hold `count` pixels of format pf (px8g, px16g, px24RGB, px32RGB, pxCMYK,
// px48RGB or px32f); alpha holds the front's coverage (nullptr: opaque) and `global` scales
// it, 0 to 65536. `row` is the destination row (for the interlaced stereo operations).
// Operations that need colour fall back to normal on formats without RGB.
void PxBlendRow(TPxPixelFormat pf, TPxRenderOperation op, const Byte* front, const Byte* alpha,
                Byte* back, int count, uint32_t global, int row);

// Source-over for a destination alpha row: the coverage drawn over what was there.
void PxBlendAlphaRow(const Byte* alpha, Byte* back_alpha, int count, uint32_t global);
