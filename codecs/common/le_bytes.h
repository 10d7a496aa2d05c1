// Little-endian numbers written into a header buffer before it goes to the stream.
#pragma once

#include "platform/core/types.h"

inline void PokeLE16(Byte* p, Word v) {
  p[0] = Byte(v);
  p[1] = Byte(v >> 8);
}
inline void PokeLE32(Byte* p, Cardinal v) {
  p[0] = Byte(v);
  p[1] = Byte(v >> 8);
  p[2] = Byte(v >> 16);
  p[3] = Byte(v >> 24);
}
