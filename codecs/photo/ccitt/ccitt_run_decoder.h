// Reading run-length codes, shared by the one- and two-dimensional decoders.
#pragma once

#include "codecs/photo/ccitt/ccitt_bit_reader.h"
#include "codecs/photo/ccitt/ccitt_tables.h"

namespace ccitt {

struct RunCode {
  RunKind kind;  // kInvalid also when no bits are left (see end_of_data)
  int run;
  int bits;
  bool end_of_data;
};

// The next code of the colour, not consumed.
inline RunCode PeekRunCode(const BitReader& reader, Colour colour) {
  if (reader.AtEnd()) return {RunKind::kInvalid, 0, 0, true};
  const uint32_t window = reader.Peek32();
  const RunEntry& e = GetTables().run[colour][window >> (32 - kRunLookupBits)];
  if (e.kind != RunKind::kLongZeros) return {e.kind, e.run, e.bits, false};
  // Up to twenty fill zeros before the end of line's eleven; 32 zeros are no code.
  if (window == 0) return {RunKind::kInvalid, 0, 0, false};
  return {RunKind::kEndOfLine, 0, std::countl_zero(window) + 1, false};
}

// A run with its make-up codes: the total, or -1 when an end of line or the data's end
// comes first (an end of line is left unread).
int ReadFullRun(BitReader& reader, Colour colour);

// Decodes one modified Huffman row into a row already filled white (1 bits).
void DecodeRuns1D(BitReader& reader, Byte* row, int width);

}  // namespace ccitt
