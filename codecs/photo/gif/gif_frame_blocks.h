// The blocks written in front of a frame's pixel data.
#pragma once

#include <vector>

#include "codecs/photo/gif/gif_frame_image.h"

// 0x21 0xF9 0x04, flags (transparency, disposal), delay, transparent index, 0x00.
void AppendGifGraphicControl(std::vector<Byte>& out, const TGifFrameImage& frame,
                             const TIOParamsVals& params);
// 0x2C and the descriptor at GIF_XPos, GIF_YPos; with a local table, the table follows.
void AppendGifDescriptor(std::vector<Byte>& out, const TGifFrameImage& frame,
                         const TIOParamsVals& params, bool local_table);
