/*
 * Collects a page's entries in memory while values too long for an entry go straight to the
 * stream, so the data comes first and the directory last. The typed adders turn their values into
 * little-endian bytes or one 32-bit number and hand them to Add, which keeps one entry per tag.
 * WriteData returns the position that becomes an entry's offset. WriteDirectory has to come last,
 * because entries added after it are not in the bytes it wrote. Write failures are not returned:
 * they show in the shared progress record, which the caller must check.
 */
#include "codecs/photo/tiff/tiff_tag_list.h"

#include <algorithm>

#include "imagebase/metadata/tiff_byte_order.h"
#include "codecs/photo/tiff/tiff_rational.h"
#include "platform/core/text.h"

using tiff_bytes::Put16;
using tiff_bytes::Put32;

bool CompareTiffTags(const TTIFFTAG& A, const TTIFFTAG& B) { return A.IdTag < B.IdTag; }

// Stable, so entries with equal tags in a caller's vector keep their order; a list filled through
// Add has no such pairs.
void SortTiffTags(std::vector<TTIFFTAG>& Tags) { std::stable_sort(Tags.begin(), Tags.end(), CompareTiffTags); }

// The size is fixed before filling: 3 entries take 2 + 36 + 4 = 42 bytes. The pointer steps 12
// bytes per entry and so ends on the last four, where the next offset goes.
std::vector<Byte> EncodeTiffDirectory(const std::vector<TTIFFTAG>& Tags, Cardinal NextOffset) {
  std::vector<Byte> out(2 + Tags.size() * 12 + 4);
  Put16(out.data(), Word(Tags.size()), true);
  Byte* p = out.data() + 2;
  for (const TTIFFTAG& t : Tags) {
    Put16(p, t.IdTag, true);
    Put16(p + 2, t.DataType, true);
    Put32(p + 4, t.DataNum, true);
    Put32(p + 8, t.DataPos, true);
    p += 12;
  }
  Put32(p, NextOffset, true);
  return out;
}

Cardinal TTiffTagList::Position() {
  const Int64 pos = fStream.Position();
  // Offsets are 32 bits: a file that grows past them cannot be written.
  if (pos < 0 || pos > Int64(0xFFFFFFFF)) {
    // The 0 returned after this is not a usable offset; the recorded failure is what tells it from
    // a real position 0.
    fProgress.Fail("TIFF: the file would grow past the 4 GB that its offsets can reach");
    return 0;
  }
  return Cardinal(pos);
}

void TTiffTagList::Align() {
  // TIFF wants values and directories on even offsets: at position 101 one byte moves the next
  // write to 102.
  if (Position() & 1) {
    const Byte zero = 0;
    SafeStreamWrite(fStream, fProgress, &zero, 1);
  }
}

Cardinal TTiffTagList::WriteData(const void* Data, size_t Size) {
  Align();
  // Taken after the padding and before the write, because the write moves the stream on. With Size
  // 0 nothing more is written and the position is still returned.
  const Cardinal pos = Position();
  if (Size) SafeStreamWrite(fStream, fProgress, Data, Int64(Size));
  return pos;
}

void TTiffTagList::Add(Word Tag, Word Type, Cardinal Count, Cardinal Value) {
  // A tag appears once in a directory: a later value replaces an earlier one.
  for (TTIFFTAG& t : fTags)
    if (t.IdTag == Tag) {
      // The entry keeps its place in the vector. Bytes already written for the old value stay in
      // the stream.
      t = TTIFFTAG{Tag, Type, Count, Value};
      return;
    }
  fTags.push_back(TTIFFTAG{Tag, Type, Count, Value});
}

bool TTiffTagList::Contains(Word Tag) const {
  return std::any_of(fTags.begin(), fTags.end(), [Tag](const TTIFFTAG& t) { return t.IdTag == Tag; });
}

void TTiffTagList::AddTiffTagLong(Word Tag, Cardinal Value) { Add(Tag, ttLong, 1, Value); }
void TTiffTagList::AddTiffTagShort(Word Tag, Word Value) { Add(Tag, ttShort, 1, Value); }
void TTiffTagList::AddTiffTagByte(Word Tag, Byte Value) { Add(Tag, ttByte, 1, Value); }
void TTiffTagList::AddTiffTagUndefinedByte(Word Tag, Byte Value) { Add(Tag, ttUndefined, 1, Value); }

void TTiffTagList::AddTiffTagData(Word Tag, Word Type, Cardinal Count, const void* Data, size_t Size) {
  if (Size <= 4) {
    // Short values fill the entry from its first byte, zeros after them, and are read as one
    // number that EncodeTiffDirectory turns back into the same bytes. SHORTs 1 and 2 are 01 00 02
    // 00, so the entry holds 0x00020001.
    Byte inline_value[4] = {};
    if (Size) std::copy_n(static_cast<const Byte*>(Data), Size, inline_value);
    Add(Tag, Type, Count, tiff_bytes::Get32(inline_value, true));
  } else {
    Add(Tag, Type, Count, WriteData(Data, Size));
  }
}

void TTiffTagList::AddTiffTagShorts(Word Tag, const std::vector<Word>& Values) {
  std::vector<Byte> bytes(Values.size() * 2);
  for (size_t i = 0; i < Values.size(); ++i) Put16(bytes.data() + 2 * i, Values[i], true);
  AddTiffTagData(Tag, ttShort, Cardinal(Values.size()), bytes.data(), bytes.size());
}

void TTiffTagList::AddTiffTagLongs(Word Tag, const std::vector<Cardinal>& Values) {
  std::vector<Byte> bytes(Values.size() * 4);
  for (size_t i = 0; i < Values.size(); ++i) Put32(bytes.data() + 4 * i, Values[i], true);
  Add(Tag, ttLong, Cardinal(Values.size()), WriteData(bytes.data(), bytes.size()));
}

void TTiffTagList::AddTiffTagRational(Word Tag, Double Value, bool Signed) {
  AddTiffTagRationals(Tag, {Value}, Signed);
}

void TTiffTagList::AddTiffTagRationals(Word Tag, const std::vector<Double>& Values, bool Signed) {
  // A RATIONAL holds no negative value: one that a camera stored signed where the type is
  // unsigned is written signed, as it reads.
  if (std::any_of(Values.begin(), Values.end(), [](Double v) { return v < 0; })) Signed = true;
  // Each value takes 8 bytes, numerator then denominator. An entry has one type, so a single
  // negative value makes the whole array signed.
  std::vector<Byte> bytes(Values.size() * 8);
  for (size_t i = 0; i < Values.size(); ++i) {
    const TTiffRational r = DoubleToTiffRational(Values[i], Signed);
    Put32(bytes.data() + 8 * i, Cardinal(r.Numerator), true);
    Put32(bytes.data() + 8 * i + 4, Cardinal(r.Denominator), true);
  }
  Add(Tag, Signed ? ttSRational : ttRational, Cardinal(Values.size()), WriteData(bytes.data(), bytes.size()));
}

// The count includes the zero: "abc" gives 4 bytes and stays inline, "abcd" gives 5 and goes to an
// offset.
void TTiffTagList::AddTiffTagString(Word Tag, const std::string& Text) {
  if (Text.empty()) return;
  // Readers expect the terminating zero of every ASCII value, short ones included.
  AddTiffTagData(Tag, ttAscii, Cardinal(Text.size() + 1), Text.c_str(), Text.size() + 1);
}

void TTiffTagList::AddTiffTagMiniBytes(Word Tag, const std::string& Bytes) {
  AddTiffTagData(Tag, ttByte, Cardinal(Bytes.size()), Bytes.data(), Bytes.size());
}

void TTiffTagList::AddTiffTagWideString(Word Tag, const std::string& Text) {
  if (Text.empty()) return;
  const std::u16string wide = Utf8ToUtf16(Text);
  // The extra zeroed unit is the terminator, and the entry counts bytes: "AB" gives (2 + 1) * 2 =
  // 6.
  std::vector<Byte> bytes((wide.size() + 1) * 2, 0);
  for (size_t i = 0; i < wide.size(); ++i) Put16(bytes.data() + 2 * i, Word(wide[i]), true);
  AddTiffTagData(Tag, ttByte, Cardinal(bytes.size()), bytes.data(), bytes.size());
}

Cardinal TTiffTagList::WriteDirectory(Cardinal NextOffset) {
  SortTiffTags(fTags);
  const std::vector<Byte> bytes = EncodeTiffDirectory(fTags, NextOffset);
  return WriteData(bytes.data(), bytes.size());
}
