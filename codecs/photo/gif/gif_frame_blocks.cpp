/*
 * Builds the bytes that precede a frame's compressed pixels, taking timing, place and flags from
 * the parameters and size and colours from an already built frame image.
 */
#include "codecs/photo/gif/gif_frame_blocks.h"

#include <algorithm>

#include "codecs/photo/gif/gif_blocks.h"

namespace {
// Limits before narrowing: 70000 becomes 65535, where a bare cast would wrap it to 4464, and -5
// becomes 0.
Word PositionWord(Integer v) { return Word(std::clamp<Integer>(v, 0, kGifMaxSide)); }
}  // namespace

void AppendGifGraphicControl(std::vector<Byte>& out, const TGifFrameImage& frame,
                             const TIOParamsVals& params) {
  out.push_back(kGifExtension);
  out.push_back(kGifGraphicControl);
  out.push_back(4);
  // Transparency is bit 0 and the action bits 2 to 4: action 2 with transparency gives 9.
  out.push_back(Byte((params.fGIF_FlagTranspColor ? 1 : 0) | ((params.fGIF_Action & 7) << 2)));
  AppendWordLE(out, PositionWord(params.fGIF_DelayTime));
  out.push_back(frame.TransparentIndex(params));
  out.push_back(0);
}

void AppendGifDescriptor(std::vector<Byte>& out, const TGifFrameImage& frame,
                         const TIOParamsVals& params, bool local_table) {
  out.push_back(kGifImage);
  AppendWordLE(out, PositionWord(params.fGIF_XPos));
  AppendWordLE(out, PositionWord(params.fGIF_YPos));
  AppendWordLE(out, Word(frame.Width));
  AppendWordLE(out, Word(frame.Height));
  Byte packed = params.fGIF_Interlaced ? 0x40 : 0;
  // The size field holds Bits - 1, so 8 bits give 0x87, which reads back as 2 << 7 = 256 entries.
  if (local_table) packed |= Byte(0x80 | (frame.Bits - 1));
  out.push_back(packed);
  if (local_table) AppendGifColorTable(out, frame.Table);
}
