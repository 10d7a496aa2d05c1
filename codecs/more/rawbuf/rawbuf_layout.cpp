/*
 * Turns a bitmap's pixel format and the BMPRAW_ parameters into one description of the stored
 * rows, sizing them with the padding helper, and exchanges the outer channels of a row where that
 * description asks for it.
 */
#include "codecs/more/rawbuf/rawbuf_layout.h"

#include <utility>

// Both arguments are in bits, the result in bytes: 10 bits aligned to 32 give 32 bits, so 4 bytes.
// An alignment below 1 counts as 8.
Int64 RawRowLength(Int64 bits, Int64 align) {
  if (align < 1) align = 8;
  const Int64 padded = (bits + align - 1) / align * align;
  return (padded + 7) / 8;
}

TRawLayout RawLayoutOf(const TPxBitmap& Bitmap, const TIOParamsVals& IOParams) {
  TRawLayout l;
  switch (Bitmap.PixelFormat()) {
    case px1g: l.sample = TRawSample::kBit, l.channels = 1; break;
    case px8p:
    case px8g: l.sample = TRawSample::kByte, l.channels = 1; break;
    case px16g: l.sample = TRawSample::kWord, l.channels = 1; break;
    case px32f: l.sample = TRawSample::kFloat, l.channels = 1; break;
    case px24RGB: l.sample = TRawSample::kByte, l.channels = 3; break;
    case pxCMYK: l.sample = TRawSample::kByte, l.channels = 4; break;
    case px48RGB: l.sample = TRawSample::kWord, l.channels = 3; break;
    // Any other format returns before the sizes are filled in.
    default: return l;
  }
  l.width = Bitmap.Width();
  l.height = Bitmap.Height();
  l.planar = l.channels > 1 && IOParams.BMPRAW_Planes() == plPlanar;
  // 24-bit containers hold blue first, 48-bit ones red first.
  const bool container_red_first = Bitmap.PixelFormat() == px48RGB;
  // RGB order swaps a 24-bit container but leaves a 48-bit one alone; BGR does the reverse.
  l.swap_rb = l.channels == 3 && (IOParams.BMPRAW_ChannelOrder() == coRGB) != container_red_first;
  const Int64 bits_per_pixel = Bitmap.BitCount();
  l.pixel_bytes_in_row = (Int64(l.width) * bits_per_pixel + 7) / 8;
  // A planar row stores one channel only, while pixel_bytes_in_row still counts all of them.
  const Int64 stored_bits =
      l.planar ? Int64(l.width) * l.SampleBytes() * 8 : Int64(l.width) * bits_per_pixel;
  l.row_bytes = RawRowLength(stored_bits, IOParams.BMPRAW_RowAlign());
  return l;
}

// Works in place on three-channel pixels, so a second call restores the row.
void RawSwapRedBlue(Byte* Row, int Width, TRawSample Sample) {
  if (Sample == TRawSample::kWord) {
    Word* p = reinterpret_cast<Word*>(Row);
    for (int x = 0; x < Width; ++x, p += 3) std::swap(p[0], p[2]);
    return;
  }
  for (int x = 0; x < Width; ++x, Row += 3) std::swap(Row[0], Row[2]);
}
