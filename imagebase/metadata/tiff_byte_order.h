// Numbers in a TIFF file's byte order: "II" files are little-endian, "MM" big-endian.
#pragma once

#include "platform/core/types.h"

namespace tiff_bytes {

// The bytes 0x12 0x34 give 0x3412 with intel set and 0x1234 without.
inline Word Get16(const Byte* p, bool intel) {
  return intel ? Word(p[0] | (p[1] << 8)) : Word((p[0] << 8) | p[1]);
}
// Each byte is widened to Cardinal before its shift; left as an int, a top byte of 0x80 or more
// would be shifted into the sign bit.
inline Cardinal Get32(const Byte* p, bool intel) {
  return intel ? Cardinal(p[0]) | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24)
               : (Cardinal(p[0]) << 24) | (Cardinal(p[1]) << 16) | (Cardinal(p[2]) << 8) | Cardinal(p[3]);
}
inline void Put16(Byte* p, Word v, bool intel) {
  if (intel) p[0] = Byte(v), p[1] = Byte(v >> 8);
  else p[0] = Byte(v >> 8), p[1] = Byte(v);
}
inline void Put32(Byte* p, Cardinal v, bool intel) {
  if (intel) p[0] = Byte(v), p[1] = Byte(v >> 8), p[2] = Byte(v >> 16), p[3] = Byte(v >> 24);
  else p[0] = Byte(v >> 24), p[1] = Byte(v >> 16), p[2] = Byte(v >> 8), p[3] = Byte(v);
}
inline Word Swap16(Word v) { return Word((v >> 8) | (v << 8)); }
// 0x11223344 becomes 0x44332211; the inner two bytes need masks because their shifts bring
// neighbours along.
inline Cardinal Swap32(Cardinal v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

}  // namespace tiff_bytes
