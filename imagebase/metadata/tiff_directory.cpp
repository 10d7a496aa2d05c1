/*
 * Loads one directory of a TIFF chain into memory and answers tag queries on it. ReadTiffIFDChain
 * fills Env.IFD with entries in host order; the accessors then look a tag up there and take its
 * value from DataPos itself or, when it is too long for four bytes, from the stream through
 * ReadAt. Stream, Intel and StreamBase must be set before the walk, and the stream must outlive
 * the queries. Reading moves the stream's position, and nothing here puts it back.
 */
#include "imagebase/metadata/tiff_directory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "imagebase/metadata/tiff_byte_order.h"
#include "platform/core/text.h"

namespace {

constexpr Int64 kEntrySize = 12;
// Bounds the count a text entry may claim, so a damaged one cannot make the string readers
// allocate gigabytes.
constexpr Cardinal kLongestString = 0xFFFFF;

// With duplicate tags the first entry wins. The pointer goes into env.IFD and dies when another
// directory is loaded.
const TTIFFTAG* Find(const TTIFFEnv& env, Word tag) {
  for (const TTIFFTAG& t : env.IFD)
    if (t.IdTag == tag) return &t;
  return nullptr;
}

// The four bytes of the value field in file order.
void ValueFieldBytes(const TTIFFEnv& env, const TTIFFTAG& t, Byte out[4]) {
  // Undoes the 32-bit conversion made on load. A big-endian short 5 stands in the file as 00 05 00
  // 00, loads as 0x00050000 and comes out as 00 05 00 00 again, so inline values can be picked by
  // byte position.
  const Cardinal v = t.DataPos;
  if (env.Intel) {
    out[0] = Byte(v); out[1] = Byte(v >> 8); out[2] = Byte(v >> 16); out[3] = Byte(v >> 24);
  } else {
    out[0] = Byte(v >> 24); out[1] = Byte(v >> 16); out[2] = Byte(v >> 8); out[3] = Byte(v);
  }
}

// The index must be 0 or 1, as the field has room for two shorts.
Word InlineShort(const TTIFFEnv& env, const TTIFFTAG& t, int index) {
  Byte b[4];
  ValueFieldBytes(env, t, b);
  return env.Get16(b + 2 * index);
}

std::string CutAt(std::string text, bool cut) {
  if (cut) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
  }
  return text;
}

}  // namespace

Integer TiffTagTypeSize(Word DataType) {
  switch (DataType) {
    case ttShort: case ttSShort: return 2;
    case ttLong: case ttSLong: case ttFloat: case ttLongOffset: return 4;
    case ttRational: case ttSRational: case ttDouble: return 8;
    default: return 1;
  }
}

Word TTIFFEnv::Get16(const Byte* p) const { return tiff_bytes::Get16(p, Intel); }
Cardinal TTIFFEnv::Get32(const Byte* p) const { return tiff_bytes::Get32(p, Intel); }

bool TTIFFEnv::ReadAt(Int64 Offset, void* dest, Int64 count) const {
  const Int64 pos = Offset + StreamBase;
  const Int64 size = Stream ? Stream->Size() : 0;
  // Comparing count with size - pos, not pos + count with size, keeps a huge count from
  // overflowing; pos > size is ruled out first, so the difference is not negative.
  if (!Stream || count < 0 || pos < 0 || pos > size || count > size - pos ||
      Stream->Seek(pos, soBeginning) != pos || Stream->Read(dest, count) != count) {
    if (count > 0) std::memset(dest, 0, size_t(count));
    return false;
  }
  return true;
}

bool ReadTiffIFDChain(Integer Index, Cardinal Offset, TTIFFEnv& Env, Integer& Count) {
  Env.IFD.clear();
  Count = 0;
  bool loaded = false;
  const Int64 size = Env.Stream->Size();
  // Ends a chain that loops back on itself: without it, two directories naming each other as next
  // would be walked forever.
  std::unordered_set<Cardinal> visited;
  while (Offset != 0) {
    visited.insert(Offset);
    Byte count_bytes[2];
    if (!Env.ReadAt(Offset, count_bytes, 2)) break;
    const Word entries = Env.Get16(count_bytes);
    if (entries == 0) break;
    const Int64 first_entry = Int64(Offset) + 2;
    // Loading does not stop the walk, because Count has to take in the directories after this one
    // too.
    if (Count == Index) {
      // A directory cut short by the end of the stream keeps the entries that are there.
      const Int64 there = std::clamp<Int64>((size - (first_entry + Env.StreamBase)) / kEntrySize, 0, entries);
      // With 30 bytes left and 5 entries claimed, there is 2 and the odd 6 bytes are dropped. The
      // buffer is sized by what the stream holds, not by the claim.
      std::vector<Byte> raw(size_t(there * kEntrySize));
      if (there > 0 && !Env.ReadAt(first_entry, raw.data(), Int64(raw.size()))) break;
      Env.IFD.resize(size_t(there));
      Env.Offset = Offset;
      for (size_t i = 0; i < Env.IFD.size(); ++i) {
        const Byte* p = raw.data() + i * kEntrySize;
        TTIFFTAG& t = Env.IFD[i];
        t.IdTag = Env.Get16(p);
        t.DataType = Env.Get16(p + 2);
        t.DataNum = Env.Get32(p + 4);
        t.DataPos = Env.Get32(p + 8);
      }
      loaded = true;
    }
    Byte next_bytes[4];
    if (!Env.ReadAt(first_entry + Int64(entries) * kEntrySize, next_bytes, 4)) break;
    Cardinal next = Env.Get32(next_bytes);
    // An offset below 8 would fall inside the TIFF header. Zero, the ordinary end of a chain, is
    // caught by the same test.
    if (visited.count(next) || Int64(next) + Env.StreamBase < Env.StreamBase + 8 ||
        Int64(next) + Env.StreamBase >= size)
      next = 0;
    ++Count;
    Offset = next;
  }
  return loaded;
}

Integer FindTiffTag(const TTIFFEnv& Env, Word Tag) {
  for (size_t i = 0; i < Env.IFD.size(); ++i)
    if (Env.IFD[i].IdTag == Tag) return Integer(i);
  return -1;
}

Cardinal GetTiffTagCount(const TTIFFEnv& Env, Word Tag) {
  const TTIFFTAG* t = Find(Env, Tag);
  return t ? t->DataNum : 0;
}

Integer GetTiffTagInteger(const TTIFFEnv& Env, Word Tag, Integer Default) {
  const TTIFFTAG* t = Find(Env, Tag);
  // An entry of no values holds nothing to read, whatever its value field says.
  if (!t || t->DataNum == 0) return Default;
  // An 8-bit value stands first in the field, whatever the byte order: read as a number of
  // four bytes, a big-endian file's would be 2^24 times too large.
  if (t->DataType == ttByte || t->DataType == ttUndefined) {
    Byte b[4];
    ValueFieldBytes(Env, *t, b);
    return b[0];
  }
  // Goes through the file bytes too: in a big-endian file DataPos holds a short 5 as 0x00050000,
  // which is 327,680.
  if (t->DataType == ttShort) return InlineShort(Env, *t, 0);
  // For a LONG array of two or more values this is the offset of the array, not its first element;
  // GetTiffTagIntegerIndexed fetches the elements.
  return Integer(t->DataPos);
}

namespace {

// The bytes of element Index (Size bytes each): inline when the whole value fits in the
// entry, else at its offset.
bool ElementBytes(const TTIFFEnv& env, const TTIFFTAG& t, Integer index, Integer size, Byte* out) {
  // Two shorts make 4 bytes and sit in the entry; three make 6 and stand at DataPos. The product
  // is taken in 64 bits, since 0x40000000 values of 4 bytes would wrap to 0 and pass for inline.
  // The caller has checked index against DataNum.
  if (Int64(t.DataNum) * size <= 4) {
    Byte b[4];
    ValueFieldBytes(env, t, b);
    std::copy_n(b + index * size, size, out);
    return true;
  }
  return env.ReadAt(Int64(t.DataPos) + Int64(index) * size, out, size);
}

}  // namespace

Integer GetTiffTagIntegerIndexed(const TTIFFEnv& Env, Word Tag, Integer Index, Integer Default) {
  const TTIFFTAG* t = Find(Env, Tag);
  if (!t || Index < 0 || Cardinal(Index) >= t->DataNum) return Default;
  // An IFD-typed entry is a LONG by another name: sub-directory lists are written both ways.
  const bool is_long = t->DataType == ttLong || t->DataType == ttLongOffset;
  // Signed and 8-bit types are refused here; GetTiffTagNumber reads those.
  if (!is_long && t->DataType != ttShort) return Default;
  Byte b[4];
  if (!ElementBytes(Env, *t, Index, is_long ? 4 : 2, b)) return Default;
  return is_long ? Integer(Env.Get32(b)) : Integer(Env.Get16(b));
}

namespace {

// A RATIONAL's terms are unsigned, an SRATIONAL's signed: read as signed, a denominator of
// 2^31 or more would turn a tiny value negative.
bool RationalTermsAt(const TTIFFEnv& env, const TTIFFTAG& t, Int64 offset, Double& num, Double& den) {
  Byte b[8];
  if (!env.ReadAt(offset, b, 8)) return false;
  const Cardinal n = env.Get32(b), d = env.Get32(b + 4);
  // The terms FFFFFFFF and 3 make -1/3 in an SRATIONAL, but 4294967295/3 in any other type.
  const bool is_signed = t.DataType == ttSRational;
  num = is_signed ? Double(Integer(n)) : Double(n);
  den = is_signed ? Double(Integer(d)) : Double(d);
  return true;
}

bool RationalAt(const TTIFFEnv& env, const TTIFFTAG& t, Int64 offset, Double& value) {
  Double num, den;
  if (!RationalTermsAt(env, t, offset, num, den)) return false;
  // 7/0 gives 7 and 0/0 gives 0 here, while GetTiffTagNumber refuses both.
  value = num / (den == 0 ? 1 : den);
  return true;
}

}  // namespace

Double GetTiffTagRational(const TTIFFEnv& Env, Word Tag, Double Default) {
  const TTIFFTAG* t = Find(Env, Tag);
  Double value;
  if (!t || t->DataNum == 0 || !RationalAt(Env, *t, t->DataPos, value)) return Default;
  return value;
}

Double GetTiffTagRationalIndexed(const TTIFFEnv& Env, Word Tag, Integer Index, Double Default) {
  const TTIFFTAG* t = Find(Env, Tag);
  Double value;
  // The offset is worked out in 64 bits because 8 * Index leaves the 32-bit range from index
  // 268,435,456 on.
  if (!t || Index < 0 || Cardinal(Index) >= t->DataNum ||
      !RationalAt(Env, *t, Int64(t->DataPos) + 8 * Int64(Index), value))
    return Default;
  return value;
}

bool GetTiffTagNumber(const TTIFFEnv& Env, Word Tag, Integer Index, Double& Value) {
  const TTIFFTAG* t = Find(Env, Tag);
  if (!t || Index < 0 || Cardinal(Index) >= t->DataNum) return false;
  if (t->DataType == ttRational || t->DataType == ttSRational) {
    Double num, den;
    // The terms go into locals first, so a failed read or a zero denominator leaves Value as it
    // was.
    if (!RationalTermsAt(Env, *t, Int64(t->DataPos) + 8 * Int64(Index), num, den) || den == 0) return false;
    Value = num / den;
    return true;
  }
  const Integer size = TiffTagTypeSize(t->DataType);
  Byte b[8];
  // Lets through just the types decoded below, so the default case of the second switch can only
  // be ttDouble. A type added here needs a case there.
  switch (t->DataType) {
    case ttByte: case ttSByte: case ttShort: case ttSShort: case ttLong: case ttSLong:
    case ttFloat: case ttDouble: break;
    default: return false;
  }
  if (!ElementBytes(Env, *t, Index, size, b)) return false;
  switch (t->DataType) {
    case ttByte: Value = b[0]; break;
    // The cast brings the sign back: the byte 0xFF is -1, not 255.
    case ttSByte: Value = int8_t(b[0]); break;
    case ttShort: Value = Env.Get16(b); break;
    case ttSShort: Value = int16_t(Env.Get16(b)); break;
    case ttLong: Value = Env.Get32(b); break;
    case ttSLong: Value = Integer(Env.Get32(b)); break;
    case ttFloat: {
      // Byte order is settled on the integer, then the bits are copied unchanged into the float; a
      // numeric cast would convert the value instead.
      const Cardinal bits = Env.Get32(b);
      float f;
      std::memcpy(&f, &bits, 4);
      Value = f;
      break;
    }
    default: {
      // The first four bytes are the low half of the number in a little-endian file and the high
      // half in a big-endian one.
      const uint64_t bits = Env.Intel ? uint64_t(Env.Get32(b)) | uint64_t(Env.Get32(b + 4)) << 32
                                      : uint64_t(Env.Get32(b)) << 32 | uint64_t(Env.Get32(b + 4));
      std::memcpy(&Value, &bits, 8);
    }
  }
  // A NaN or an infinity is no value any field can hold.
  return std::isfinite(Value);
}

std::vector<Cardinal> GetTiffTagIntegerArray(const TTIFFEnv& Env, Word Tag) {
  const TTIFFTAG* t = Find(Env, Tag);
  if (!t || t->DataNum == 0 || Int64(t->DataNum) > Env.Stream->Size()) return {};
  const bool longs = t->DataType == ttLong || t->DataType == ttLongOffset;
  // The array is sized from the file: an element count the stream cannot hold is refused
  // before anything is allocated.
  if (t->DataNum > 2 && Int64(t->DataNum) * (longs ? 4 : 2) > Env.Stream->Size()) return {};
  // Starts as zeros, so elements that cannot be read come back as 0 and the length still matches
  // the entry's count.
  std::vector<Cardinal> values(t->DataNum, 0);
  // A single value lies in the entry itself, and GetTiffTagInteger also accepts a BYTE there.
  if (t->DataNum == 1) {
    values[0] = Cardinal(GetTiffTagInteger(Env, Tag, 0));
    return values;
  }
  if (!longs && t->DataType != ttShort) return values;  // the indexed reader's default
  // Two shorts still fit in the entry, where DataPos is data and must not be used as an offset.
  // Two longs take 8 bytes and go on to the stream read.
  if (!longs && t->DataNum == 2) {
    values[0] = InlineShort(Env, *t, 0);
    values[1] = InlineShort(Env, *t, 1);
    return values;
  }
  // One read for the whole array: strip tables of tall images have thousands of entries.
  const Int64 width = longs ? 4 : 2;
  const Int64 size = Env.Stream->Size();
  const Int64 start = Int64(t->DataPos) + Env.StreamBase;
  // Ten longs starting 22 bytes before the end give 22 / 4 = 5 readable ones; the other five stay
  // 0. A start past the end clamps to none.
  const Int64 readable = std::clamp<Int64>((size - start) / width, 0, t->DataNum);
  std::vector<Byte> raw(size_t(readable * width));
  if (readable > 0 && !Env.ReadAt(t->DataPos, raw.data(), Int64(raw.size()))) return values;
  for (Int64 i = 0; i < readable; ++i)
    values[size_t(i)] = longs ? Env.Get32(&raw[size_t(i * 4)]) : Env.Get16(&raw[size_t(i * 2)]);
  return values;
}

std::vector<Byte> GetTiffTagRawData(const TTIFFEnv& Env, Word Tag) {
  const TTIFFTAG* t = Find(Env, Tag);
  if (!t) return {};
  const Int64 size = Int64(t->DataNum) * TiffTagTypeSize(t->DataType);
  if (size <= 4) {
    Byte b[4];
    ValueFieldBytes(Env, *t, b);
    return std::vector<Byte>(b, b + size);
  }
  // Checked before the allocation, as count times type size can reach 32 GB in a damaged entry.
  if (size > Env.Stream->Size()) return {};
  std::vector<Byte> data(static_cast<size_t>(size));
  if (!Env.ReadAt(t->DataPos, data.data(), size)) return {};
  return data;
}

std::string GetTiffTagMiniString(const TTIFFEnv& Env, Word Tag, bool CutAtNul) {
  const TTIFFTAG* t = Find(Env, Tag);
  if (!t) return {};
  Byte b[4];
  ValueFieldBytes(Env, *t, b);
  return CutAt(std::string(reinterpret_cast<const char*>(b), std::min<Cardinal>(t->DataNum, 4)), CutAtNul);
}

std::string GetTiffTagString(const TTIFFEnv& Env, Word Tag, bool CutAtNul) {
  const TTIFFTAG* t = Find(Env, Tag);
  if (!t) return {};
  if (t->DataNum <= 4) return GetTiffTagMiniString(Env, Tag, CutAtNul);
  if (t->DataNum > kLongestString) return {};
  const Int64 start = Int64(t->DataPos) + Env.StreamBase;
  // A text running past the end is shortened, not refused: a count of 100 with 40 bytes left gives
  // 40.
  const Int64 there = std::clamp<Int64>(Env.Stream->Size() - start, 0, t->DataNum);
  std::string text(size_t(there), '\0');
  if (there > 0 && !Env.ReadAt(t->DataPos, text.data(), there)) return {};
  return CutAt(std::move(text), CutAtNul);
}

std::string GetTiffTagWideString(const TTIFFEnv& Env, Word Tag) {
  const TTIFFTAG* t = Find(Env, Tag);
  if (!t) return {};
  std::u16string text;
  if (t->DataNum <= 4) {
    Byte b[4];
    ValueFieldBytes(Env, *t, b);
    // ValueFieldBytes has restored file order, so the little-endian read holds in big-endian files
    // as well.
    text.push_back(char16_t(tiff_bytes::Get16(b, true)));
  } else {
    if (t->DataNum > kLongestString) return {};
    // DataNum counts bytes: 12 gives (12 - 2) / 2 = 5 characters, the last two bytes being left
    // out as the terminator. It is at least 5 here, so chars is at least 1.
    const Int64 chars = (Int64(t->DataNum) - 2) / 2;
    std::vector<Byte> raw(size_t(chars * 2));
    if (!Env.ReadAt(t->DataPos, raw.data(), Int64(raw.size()))) return {};
    text.resize(size_t(chars));
    for (Int64 i = 0; i < chars; ++i) text[size_t(i)] = char16_t(tiff_bytes::Get16(&raw[size_t(i * 2)], true));
  }
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return Utf16ToUtf8(text);
}
