/*
 * Turns pixels packed by channel masks into blue, green and red bytes. The constructor samples all
 * 65536 possible 16-bit values once, so Row only looks them up; 32-bit pixels leave the table
 * empty and are sampled one by one.
 */
#include "codecs/more/bmp/bmp_bitfields.h"

TBmpBitFieldsRowDecoder::TBmpBitFieldsRowDecoder(const TBmpBitFields& fields, int bytes_per_pixel)
    : fields_(fields), bytes_per_pixel_(bytes_per_pixel) {
  if (bytes_per_pixel_ != 2) return;
  table_.resize(65536);
  for (Cardinal w = 0; w < 65536; ++w)
    table_[w] = TRGB{fields_.blue.Sample(w), fields_.green.Sample(w), fields_.red.Sample(w)};
}

void TBmpBitFieldsRowDecoder::Row(const Byte* src, Byte* bgr, int width) const {
  TRGB* out = reinterpret_cast<TRGB*>(bgr);
  if (bytes_per_pixel_ == 2) {
    // Bytes 00 7C form 0x7C00, which in the 5-5-5 layout gives {0, 0, 248}, full red.
    for (int x = 0; x < width; ++x, src += 2) out[x] = table_[size_t(src[0] | (src[1] << 8))];
    return;
  }
  for (int x = 0; x < width; ++x, src += 4) {
    const Cardinal w = Cardinal(src[0]) | (Cardinal(src[1]) << 8) | (Cardinal(src[2]) << 16) |
                       (Cardinal(src[3]) << 24);
    out[x] = TRGB{fields_.blue.Sample(w), fields_.green.Sample(w), fields_.red.Sample(w)};
  }
}
