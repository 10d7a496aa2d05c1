/*
 * Converts the 128-byte PCX header between its raw little-endian form and TPcxHeader, and palettes
 * between file order and TRGB order. Parsing and building spell out the same offsets separately,
 * so a field moved in one must move in the other.
 */
#include "codecs/more/pcx/pcx_header.h"

#include <cstring>

#include "codecs/common/le_bytes.h"
#include "codecs/common/signature_probe.h"

bool ParsePcxHeader(const Byte (&raw)[kPcxHeaderSize], TPcxHeader& h) {
  // The test comes before the first store, so a rejected header leaves h as it was.
  if (raw[0] != kPcxManufacturer || raw[3] > 8 || raw[2] > 1) return false;
  h.version = raw[1];
  h.encoding = raw[2];
  h.bits = raw[3];
  h.xmin = PeekLE16(raw + 4);
  h.ymin = PeekLE16(raw + 6);
  h.xmax = PeekLE16(raw + 8);
  h.ymax = PeekLE16(raw + 10);
  h.dpix = PeekLE16(raw + 12);
  h.dpiy = PeekLE16(raw + 14);
  PcxPaletteFromFile(raw + 16, h.palette16, 16);
  h.planes = raw[65];
  h.bytes_per_line = PeekLE16(raw + 66);
  h.palette_info = PeekLE16(raw + 68);
  return true;
}

void BuildPcxHeader(const TPcxHeader& h, Byte (&raw)[kPcxHeaderSize]) {
  // Bytes without a field, such as byte 64 and those from 70 on, go out as zero.
  std::memset(raw, 0, sizeof raw);
  raw[0] = kPcxManufacturer;
  raw[1] = h.version;
  raw[2] = h.encoding;
  raw[3] = h.bits;
  PokeLE16(raw + 4, h.xmin);
  PokeLE16(raw + 6, h.ymin);
  PokeLE16(raw + 8, h.xmax);
  PokeLE16(raw + 10, h.ymax);
  PokeLE16(raw + 12, h.dpix);
  PokeLE16(raw + 14, h.dpiy);
  PcxPaletteToFile(h.palette16, raw + 16, 16);
  raw[65] = h.planes;
  PokeLE16(raw + 66, h.bytes_per_line);
  PokeLE16(raw + 68, h.palette_info);
}

void PcxPaletteFromFile(const Byte* rgb, TRGB* palette, int n) {
  // The braces fill blue first: file bytes 10, 20, 30 become TRGB{30, 20, 10}.
  for (int i = 0; i < n; ++i) palette[i] = TRGB{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i]};
}

void PcxPaletteToFile(const TRGB* palette, Byte* rgb, int n) {
  for (int i = 0; i < n; ++i) {
    rgb[3 * i] = palette[i].r;
    rgb[3 * i + 1] = palette[i].g;
    rgb[3 * i + 2] = palette[i].b;
  }
}
