/*
 * Finds the code stream, reads the fixed part of its size marker and compares the tile count with
 * the bytes available. A JP2 file is first walked box by box to its code stream; a bare one starts
 * at offset 0.
 */
#include "codecs/more/jpeg2000/jpeg2000_size.h"

#include "codecs/more/jpeg2000/jpeg2000_detect.h"
#include "codecs/common/signature_probe.h"

namespace {

// Every tile takes at least its start-of-tile marker segment (12 bytes) and a start of data.
constexpr Int64 kLeastTileBytes = 14;

// The offset of the code stream inside a JP2 file: the contents of its "jp2c" box.
bool FindCodeStream(TSignatureProbe& probe, Int64& at) {
  Int64 pos = 0;
  for (int boxes = 0; boxes < 1024 && pos + 8 <= probe.Available(); ++boxes) {
    Byte head[16];
    if (!probe.ReadAt(pos, head, 8)) return false;
    Int64 length = PeekBE32(head);
    Int64 header = 8;
    // A length of 1 announces a 64-bit length in the next 8 bytes, which makes the box header 16
    // bytes long.
    if (length == 1) {
      if (!probe.ReadAt(pos + 8, head + 8, 8)) return false;
      length = (Int64(PeekBE32(head + 8)) << 32) | PeekBE32(head + 12);
      header = 16;
    }
    if (PeekBE32(head + 4) == 0x6A703263) {  // "jp2c"
      at = pos + header;
      return true;
    }
    // A box of length 0 runs to the end, so nothing can follow it; a length below the header's own
    // size would not move the walk past that header.
    if (length == 0 || length < header) return false;
    pos += length;
  }
  return false;
}

}  // namespace

bool J2kSizeIsPlausible(TStream& stream, std::string& reason) {
  const bool jp2 = IsJp2Stream(stream);
  TSignatureProbe probe(stream);
  Int64 at = 0;
  if (jp2 && !FindCodeStream(probe, at)) {
    reason = "the JP2 file holds no code stream";
    return false;
  }
  Byte siz[40];
  if (!probe.ReadAt(at, siz, sizeof siz) || PeekBE16(siz) != 0xFF4F || PeekBE16(siz + 2) != 0xFF51) {
    reason = "the code stream has no size marker";
    return false;
  }
  const Int64 width = PeekBE32(siz + 8), height = PeekBE32(siz + 12);
  const Int64 x0 = PeekBE32(siz + 16), y0 = PeekBE32(siz + 20);
  const Int64 tile_w = PeekBE32(siz + 24), tile_h = PeekBE32(siz + 28);
  const Int64 tile_x0 = PeekBE32(siz + 32), tile_y0 = PeekBE32(siz + 36);
  // After this test the divisors are not 0 and both numerators below are positive, so at least one
  // tile is counted each way.
  if (width <= x0 || height <= y0 || tile_w == 0 || tile_h == 0 || tile_x0 > x0 || tile_y0 > y0) {
    reason = "the code stream's image and tile sizes do not fit together";
    return false;
  }
  // Rounded up: a width of 1000 from 0 with tiles of 256 gives 1255 / 256 = 4.
  const Int64 across = (width - tile_x0 + tile_w - 1) / tile_w;
  const Int64 down = (height - tile_y0 + tile_h - 1) / tile_h;
  // Each count is bounded before the product is formed, because two counts near 2^32 would
  // overflow Int64.
  if (across > probe.Available() / kLeastTileBytes || down > probe.Available() / kLeastTileBytes ||
      across * down > probe.Available() / kLeastTileBytes) {
    reason = "the code stream claims more tiles than the file can hold";
    return false;
  }
  return true;
}
