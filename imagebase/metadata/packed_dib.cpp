/*
 * Converts between TPxBitmap and a packed DIB held in memory. Encoding writes one fixed form,
 * 24-bit and bottom-up without a palette, while decoding takes several bit depths and both row
 * orders. Decoding checks the header, then the palette, then the row data against the buffer
 * length, and allocates the picture only after all three.
 */
#include "imagebase/metadata/packed_dib.h"

#include <cstring>

#include "imagebase/metadata/tiff_byte_order.h"

namespace {

constexpr size_t kInfoHeaderSize = 40;

Cardinal Le32(const Byte* p) { return tiff_bytes::Get32(p, true); }
void PutLe32(std::vector<Byte>& out, size_t at, Cardinal v) { tiff_bytes::Put32(out.data() + at, v, true); }

}  // namespace

std::vector<Byte> EncodePackedDib(const TPxBitmap& image, Integer dpi) {
  if (image.IsEmpty()) return {};
  const TPxBitmap* src = &image;
  TPxBitmap converted;
  if (image.PixelFormat() != px24RGB) {
    // Works on a copy, so the caller's picture keeps its format. The result is checked because an
    // unconverted picture would be copied below with the wrong row size.
    converted = image;
    converted.SetPixelFormat(px24RGB);
    if (converted.PixelFormat() != px24RGB || converted.IsEmpty()) return {};
    src = &converted;
  }
  const size_t w = size_t(src->Width());
  const size_t h = size_t(src->Height());
  // Rounds up to a multiple of 4: 5 pixels are 15 bytes and take 16. The zero fill of the buffer
  // supplies the padding and the header fields not set below.
  const size_t row = (w * 3 + 3) & ~size_t(3);
  std::vector<Byte> out(kInfoHeaderSize + row * h, 0);
  // Dots per inch to dots per metre: 300 / 0.0254 gives 11811.
  const Cardinal per_metre = Cardinal(Round(dpi / 0.0254));
  PutLe32(out, 0, Cardinal(kInfoHeaderSize));
  PutLe32(out, 4, Cardinal(w));
  PutLe32(out, 8, Cardinal(h));
  tiff_bytes::Put16(out.data() + 12, 1, true);
  tiff_bytes::Put16(out.data() + 14, 24, true);
  PutLe32(out, 16, 0);  // uncompressed
  PutLe32(out, 20, Cardinal(row * h));
  PutLe32(out, 24, per_metre);
  PutLe32(out, 28, per_metre);
  // Picture row 0 goes to the last row of the buffer.
  for (size_t y = 0; y < h; ++y)
    std::memcpy(out.data() + kInfoHeaderSize + (h - 1 - y) * row, src->GetScanLine(int(y)), w * 3);
  return out;
}

std::unique_ptr<TPxBitmap> DecodePackedDib(const Byte* data, size_t length) {
  if (!data || length < kInfoHeaderSize) return nullptr;
  const Cardinal header = Le32(data);
  if (header < kInfoHeaderSize || header > length) return nullptr;
  const Int64 width = Integer(Le32(data + 4));
  const Int64 raw_height = Integer(Le32(data + 8));
  const Word bits = tiff_bytes::Get16(data + 14, true);
  const Cardinal compression = Le32(data + 16);
  Cardinal colours = Le32(data + 32);
  // INT32_MIN is refused because its negation, 2147483648, would not fit the int passed to
  // Allocate.
  if (compression != 0 || width <= 0 || raw_height == 0 || raw_height == INT32_MIN) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  const bool bottom_up = raw_height > 0;
  const Int64 height = bottom_up ? raw_height : -raw_height;

  size_t at = header;
  std::vector<TRGB> palette;
  if (bits <= 8) {
    const Cardinal most = Cardinal(1) << bits;
    // A count of 0 stands for the full palette, 16 colours at 4 bits. Entries are 4 bytes, of
    // which the last is skipped.
    if (colours == 0 || colours > most) colours = most;
    if (Int64(colours) * 4 > Int64(length - at)) return nullptr;
    for (Cardinal i = 0; i < colours; ++i, at += 4) palette.push_back(TRGB{data[at], data[at + 1], data[at + 2]});
  }
  // The rows must all be there before the picture is sized from the header.
  const Int64 row = ((width * bits + 31) / 32) * 4;
  // Dividing the bytes left by the row size avoids a product of two header values. Ten pixels at 1
  // bit round up to a 4-byte row.
  if (row <= 0 || height > Int64(length - at) / row) return nullptr;

  auto image = std::make_unique<TPxBitmap>();
  if (!image->Allocate(int(width), int(height), px24RGB)) return nullptr;
  for (Int64 y = 0; y < height; ++y) {
    const Byte* in = data + at + size_t((bottom_up ? height - 1 - y : y) * row);
    TRGB* out = reinterpret_cast<TRGB*>(image->GetScanLine(int(y)));
    for (Int64 x = 0; x < width; ++x) {
      if (bits == 24) {
        out[x] = TRGB{in[x * 3], in[x * 3 + 1], in[x * 3 + 2]};
      } else if (bits == 32) {
        out[x] = TRGB{in[x * 4], in[x * 4 + 1], in[x * 4 + 2]};
      } else {
        const Int64 bit = x * bits;
        // The leftmost pixel sits in the high bits. At 4 bits, x = 3 gives bit 12: byte 1, shift
        // 0, the low half. An index past a short palette gives a default TRGB.
        const unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        out[x] = index < palette.size() ? palette[index] : TRGB{};
      }
    }
  }
  return image;
}
