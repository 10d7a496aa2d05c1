/*
 * Turns each group of up to four bytes into a big-endian number and writes it in base 85, highest
 * digit first.
 */
#include "codecs/more/postscript/ascii85.h"

#include <algorithm>

void Ascii85Encode(const Byte* Source, Int64 Length, std::string& Destination, Int64& Counter) {
  Destination.reserve(Destination.size() + size_t(Length / 4 * 5 + Length / 60 * 2 + 16));
  if (Length <= 0) {
    Destination += '!';
    ++Counter;
  }
  Int64 line = 0;
  for (Int64 i = 0; i < Length; i += 4) {
    const int k = int(std::min<Int64>(4, Length - i));
    uint32_t value = 0;
    for (int j = 0; j < 4; ++j) value = (value << 8) | (j < k ? Source[i + j] : 0u);
    if (k == 4 && value == 0) {
      Destination += 'z';
      ++Counter;
      ++line;
    } else {
      char digits[5];
      for (int j = 4; j >= 0; --j) {
        digits[j] = char(value % 85 + 33);
        value /= 85;
      }
      // A short last group is padded with zeros and keeps k + 1 digits: the single byte 1 becomes
      // 16777216, digits 0 and 27, written "!<".
      Destination.append(digits, size_t(k + 1));
      Counter += k + 1;
      line += k + 1;
    }
    if (line > 74) {
      Destination += "\r\n";
      line = 0;
    }
  }
  Destination += "~>\r\n";
}
