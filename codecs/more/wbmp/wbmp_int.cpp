/*
 * Splits unsigned numbers into 7-bit groups and joins them again.
 */
#include "codecs/more/wbmp/wbmp_int.h"

namespace {

constexpr int kMaxBytes = 4;

}  // namespace

bool ReadWbmpInt(TStream& Stream, Cardinal& Value) {
  Value = 0;
  for (int i = 0; i < kMaxBytes; ++i) {
    Byte b = 0;
    if (Stream.Read(&b, 1) != 1) return false;
    Value = (Value << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return true;
}

void AppendWbmpInt(std::string& Out, Cardinal Value) {
  // Five groups cover 32 bits. They are collected lowest first and emitted in reverse: 300 gives
  // 0x2C and 2, written as 0x82 0x2C.
  char groups[5];
  int n = 0;
  do {
    groups[n++] = char(Value & 0x7F);
    Value >>= 7;
  } while (Value != 0);
  while (n-- > 0) Out += char(groups[n] | (n > 0 ? 0x80 : 0));
}
