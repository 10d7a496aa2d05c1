/*
 * Recognises metafiles by reading fixed spans through a TSignatureProbe and comparing
 * little-endian fields; a span that cannot be read answers false.
 */
#include "codecs/more/bmp/metafile_detect.h"

#include "codecs/common/signature_probe.h"

namespace {

constexpr Cardinal kPlaceableKey = 0x9AC6CDD7;
constexpr Int64 kPlaceableHeaderSize = 22;
constexpr Cardinal kEmfSignature = 0x464D4520;

}  // namespace

Boolean IsWmfStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte start[20];
  if (!probe.ReadAt(0, start, sizeof start)) return false;
  // Without the key the header is expected at offset 0; with it, bytes 22 to 39 are read.
  const Int64 header_at = PeekLE32(start) == kPlaceableKey ? kPlaceableHeaderSize : 0;
  Byte header[18];
  return probe.ReadAt(header_at, header, sizeof header) && PeekLE16(header) == 1 &&
         PeekLE16(header + 2) == 9 && PeekLE16(header + 16) == 0;
}

Boolean IsEmfStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte header[108];
  return probe.ReadAt(0, header, sizeof header) && PeekLE32(header) == 1 &&
         PeekLE32(header + 40) == kEmfSignature;
}
