// Row coders for bilevel images in the CCITT fax formats: modified Huffman (T.4 one-
// dimensional; TIFF compression 2), T.4 two-dimensional (Group 3) and T.6 (Group 4).
//
// Decoded rows hold 1 for white and 0 for black, most significant bit first, and must have
// room for (Width + 7) / 8 bytes, as must the reference rows the decoders keep. Rows given
// to the encoders hold 0 for white and 1 for black. FillOrder 2 means the data's bytes are
// stored least significant bit first. Decoders never read outside Data[0, DataLen) and
// never fail: undecodable bits are skipped, data that ends early leaves the rest white.
#pragma once

#include <vector>

#include "platform/core/stream.h"
#include "platform/core/types.h"

// The decode tables are built once; decoders build them on first use as well, so calling
// these is only a matter of doing that work at start-up.
void InitCcittTables();
void FreeCcittTables();

// One modified Huffman row starting at bit BitPos; answers the bit position after it.
Integer DecodeFaxRow1D(Byte* Row, const Byte* Data, Integer DataLen, Integer Width,
                       Integer BitPos, Integer FillOrder);
// One modified Huffman row from the first bit of Data; answers the bytes it used, rounded
// up to a whole byte.
Integer DecodeMHRow(Byte* Row, const Byte* Data, Integer DataLen, Integer Width, Integer FillOrder);
// One T.4 two-dimensional or T.6 row against RefRow, which then receives the row; answers
// the bit position after it. FillAllowed takes runs of zeros before an end of line as fill.
Integer DecodeFaxRow2D(Byte* Row, const Byte* Data, Integer DataLen, Integer Width, Byte* RefRow,
                       Integer BitPos, Integer FillOrder, Boolean FillAllowed);

// The rows of one strip decoded in turn, T.4 two-dimensional or T.6, as DecodeFaxRow2D
// does, but the reference row is kept as the list of its changing elements, taken from
// each row as it is decoded, instead of being searched for in the row's bits again.
class TFaxRow2DDecoder {
 public:
  // A strip of rows Width pixels wide begins: the reference row is all white.
  void Start(Integer Width);
  // One row against the previous one; answers the bit position after it.
  Integer DecodeRow(Byte* Row, const Byte* Data, Integer DataLen, Integer BitPos, Integer FillOrder,
                    Boolean FillAllowed);

 private:
  std::vector<int> ref_, cur_;  // changing elements, then three copies of the width
  Integer width_ = 0;
};

// Encoders write through Stream and set *Aborting (when given) if the stream takes fewer
// bytes than handed. Between rows the caller keeps the bits of an unfinished byte
// (PendingByte, PendingBits) and, for the two-dimensional coders, the reference row
// (PrevRow, empty before the first row and after the finishing call).

// One modified Huffman row, padded to a whole byte.
void EncodeMHRow(const Byte* Row, Integer Width, TStream& Stream, Boolean* Aborting,
                 Integer FillOrder);
// One modified Huffman row after the pending bits; Row nullptr (Width 0) writes the pending
// byte with its unused bits cleared.
void EncodeFaxRow1D(const Byte* Row, Integer Width, TStream& Stream, Byte& PendingByte,
                    Integer& PendingBits, Boolean* Aborting, Integer FillOrder);
// Group 3: each row opens with an end of line and a tag bit; the first row is coded in one
// dimension, the others against the previous row. Row nullptr ends the data with one more
// end of line, padded to a whole byte.
void EncodeG3Fax2DRow(const Byte* Row, Integer Width, TStream& Stream, Byte& PendingByte,
                      Integer& PendingBits, std::vector<Byte>& PrevRow, Boolean* Aborting,
                      Integer FillOrder);
// Group 4: rows coded against the previous row (an all-white one for the first). Row
// nullptr ends the data with the end-of-facsimile block, padded to a whole byte.
void EncodeG4FaxRow(const Byte* Row, Integer Width, TStream& Stream, Byte& PendingByte,
                    Integer& PendingBits, std::vector<Byte>& PrevRow, Boolean* Aborting,
                    Integer FillOrder);
