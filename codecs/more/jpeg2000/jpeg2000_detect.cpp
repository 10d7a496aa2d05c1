/*
 * Compares the first 12 or 4 bytes with fixed big-endian values; the probe's read comes first in
 * each test, so a shorter stream answers false.
 */
#include "codecs/more/jpeg2000/jpeg2000_detect.h"

#include "codecs/common/signature_probe.h"

Boolean IsJp2Stream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte box[12];
  return probe.ReadAt(0, box, sizeof box) && PeekBE32(box) == 12 &&
         PeekBE32(box + 4) == 0x6A502020 && PeekBE32(box + 8) == 0x0D0A870A;
}

Boolean IsJ2kStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  Byte markers[4];
  return probe.ReadAt(0, markers, sizeof markers) && PeekBE16(markers) == 0xFF4F &&
         PeekBE16(markers + 2) == 0xFF51;
}
