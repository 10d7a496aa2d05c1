/*
 * Decodes the little-endian fields of directory heads, directory entries and bitmap info headers,
 * and turns a colour count into a bit depth.
 */
#include "codecs/more/ico/ico_format.h"

#include "codecs/common/signature_probe.h"

TIcoHead ReadIcoHead(TStreamReader& Reader) {
  TIcoHead h;
  Reader.U16LE(h.reserved);
  Reader.U16LE(h.type);
  Reader.U16LE(h.count);
  return h;
}

TIcoEntry ReadIcoEntry(TStreamReader& Reader) {
  // Zeroed first so that bytes a short read leaves untouched come out as zero fields.
  Byte raw[kIcoEntrySize] = {};
  Reader.Bytes(raw, sizeof raw);
  TIcoEntry e;
  e.width = raw[0];
  e.height = raw[1];
  e.colors = raw[2];
  e.reserved = raw[3];
  e.planes = PeekLE16(raw + 4);
  e.bits = PeekLE16(raw + 6);
  e.size = PeekLE32(raw + 8);
  e.offset = PeekLE32(raw + 12);
  return e;
}

TIcoInfoHeader ParseIcoInfoHeader(const Byte* Header40) {
  TIcoInfoHeader h;
  h.size = PeekLE32(Header40);
  h.width = Integer(PeekLE32(Header40 + 4));
  h.height = Integer(PeekLE32(Header40 + 8));
  h.bits = PeekLE16(Header40 + 14);
  h.ppm_x = Integer(PeekLE32(Header40 + 24));
  h.ppm_y = Integer(PeekLE32(Header40 + 28));
  return h;
}

int IcoDepthOfColorCount(int count) {
  // Stopping at 31 keeps the shift inside a positive int; 17 gives 5, and counts of 1 or less give
  // 0.
  int k = 0;
  while (k < 31 && (1 << k) < count) ++k;
  return k;
}
