// The TIFF directory layer: the header, one directory in memory, the walk over the
// directory chain and the tag accessors. The page reader, the EXIF block and the maker-note
// handler all read TIFF-shaped structures through it.
//
// Every offset counts from the environment's StreamBase. Every read of a value checks it
// against the stream's size, so a damaged directory gives default values, never a read
// outside the data.
#pragma once

#include <string>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/types.h"

// TIFF field types.
enum TPxTagType : Word {
  ttByte = 1, ttAscii = 2, ttShort = 3, ttLong = 4, ttRational = 5, ttSByte = 6,
  ttUndefined = 7, ttSShort = 8, ttSLong = 9, ttSRational = 10, ttFloat = 11, ttDouble = 12,
  ttLongOffset = 13
};

// Bytes of one value of the field type; 1 for types outside 1 to 13.
Integer TiffTagTypeSize(Word DataType);

struct TTIFFHeader {
  Word Id = 0;         // 0x4949 "II" little-endian, 0x4D4D "MM" big-endian
  Word Ver = 0;
  Cardinal PosIFD = 0;  // offset of the first directory
};

// One directory entry, converted to host order on load. A value that fits in 4 bytes is
// DataPos itself; as the bytes were converted as one 32-bit number, an inline 1- or 2-byte
// value sits in the high bytes for big-endian files and in the low bytes otherwise.
struct TTIFFTAG {
  Word IdTag = 0;
  Word DataType = 0;
  Cardinal DataNum = 0;
  Cardinal DataPos = 0;
};

// One open directory.
struct TTIFFEnv {
  Boolean Intel = true;
  TStream* Stream = nullptr;
  std::vector<TTIFFTAG> IFD;
  Int64 StreamBase = 0;
  // Where the directory loaded stands, from StreamBase (ReadTiffIFDChain).
  Cardinal Offset = 0;

  Word NumTags() const { return Word(IFD.size()); }
  Word Get16(const Byte* p) const;
  Cardinal Get32(const Byte* p) const;
  // count bytes at Offset + StreamBase; False (dest zeroed) when the stream does not hold them.
  bool ReadAt(Int64 Offset, void* dest, Int64 count) const;
};

// Walks the chain from Offset, loads directory Index into Env and counts every directory
// into Count. A next offset that points back at any directory already met, below
// StreamBase + 8 or past the stream ends the walk. False when directory Index was not met.
bool ReadTiffIFDChain(Integer Index, Cardinal Offset, TTIFFEnv& Env, Integer& Count);

// Index of the first entry with the tag; -1 when none.
Integer FindTiffTag(const TTIFFEnv& Env, Word Tag);
// The value count; 0 when absent.
Cardinal GetTiffTagCount(const TTIFFEnv& Env, Word Tag);
// The inline value: a BYTE or UNDEFINED its first byte, a SHORT its first 16 bits, any other
// type all 32 bits; Default when absent or of count 0.
Integer GetTiffTagInteger(const TTIFFEnv& Env, Word Tag, Integer Default);
// Element Index of a SHORT or LONG array; Default when absent, out of range or unreadable,
// and for other types.
Integer GetTiffTagIntegerIndexed(const TTIFFEnv& Env, Word Tag, Integer Index, Integer Default);
// Numerator over denominator (signed for SRATIONAL, unsigned for any other type; a zero
// denominator counts as 1); Default when absent or of count 0.
Double GetTiffTagRational(const TTIFFEnv& Env, Word Tag, Double Default);
// The same for element Index; Default also when the element lies outside the stream.
Double GetTiffTagRationalIndexed(const TTIFFEnv& Env, Word Tag, Integer Index, Double Default);
// Element Index as the number its type states: RATIONAL unsigned, SRATIONAL signed, the
// integer and floating types as they are. False, Value untouched, when the tag is absent,
// the element lies outside its count or the stream, the type holds no number (ASCII,
// UNDEFINED), the number is not finite, or a rational's denominator is 0: 0/0 is how a
// device says it knows no value, and reading it as 0 would make one up.
bool GetTiffTagNumber(const TTIFFEnv& Env, Word Tag, Integer Index, Double& Value);
// Every element, as the indexed accessor reads it. Empty when the tag is absent or its
// count exceeds the stream size.
std::vector<Cardinal> GetTiffTagIntegerArray(const TTIFFEnv& Env, Word Tag);
// The count bytes the value holds, read from the stream or the inline field. Empty when
// absent or when the stream does not hold them.
std::vector<Byte> GetTiffTagRawData(const TTIFFEnv& Env, Word Tag);
// Count up to 4: the mini string; above 0xFFFFF: empty; else count bytes from DataPos
// (as far as the stream holds them). CutAtNul ends the text before its first zero byte.
std::string GetTiffTagString(const TTIFFEnv& Env, Word Tag, bool CutAtNul);
// The first count bytes (at most 4) of the value field in file order.
std::string GetTiffTagMiniString(const TTIFFEnv& Env, Word Tag, bool CutAtNul);
// UTF-16 (little-endian, as the writers of these tags store it) without its two-byte
// terminator, as UTF-8. Count up to 4: the one character in the value field.
std::string GetTiffTagWideString(const TTIFFEnv& Env, Word Tag);
