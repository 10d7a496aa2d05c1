/*
 * Reads an EXIF maker note in its maker's dialect and holds it in one normalized form, from which
 * it can be queried or written back. In fData that form is a little-endian entry count, 12-byte
 * entries, then the longer values, with offsets counted from the start of fData. Update derives
 * the directory in fTIFFEnv from fData and must run after each change of fData except clearing.
 * The tag getters work on fTIFFEnv, while WriteToStream turns fData back into the dialect kept in
 * fEXIFMakerInfo.
 */
#include "imagebase/metadata/tags_handler.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imagebase/metadata/tiff_byte_order.h"
#include "platform/core/exception.h"

using tiff_bytes::Get16;
using tiff_bytes::Get32;
using tiff_bytes::Put16;
using tiff_bytes::Put32;

namespace {

constexpr Integer kMaxEntries = 256;
constexpr Integer kLargestNote = 65001;

// Field-type sizes inside a maker note; unknown types count one byte.
Int64 NoteTypeSize(Word type) {
  // Indexed by the TIFF field type; entry 0 only fills the gap, as types start at 1.
  static constexpr Byte kSizes[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type >= 1 && type <= 12 ? kSizes[type] : 1;
}

// The size of the numbers a value is made of, for byte-order changes.
int ElementSize(Word type) {
  switch (type) {
    case ttShort: case ttSShort: return 2;
    // A rational is 8 bytes long but made of two 4-byte numbers, so it is swapped in halves, not
    // as one 8-byte unit.
    case ttLong: case ttSLong: case ttFloat: case ttRational: case ttSRational: return 4;
    case ttDouble: return 8;
    default: return 1;
  }
}

// Turns every number of a value between the two byte orders.
void SwapElements(Byte* data, Int64 size, Word type) {
  const int n = ElementSize(type);
  if (n == 1) return;
  // A remainder shorter than one element stays as it is.
  for (Int64 i = 0; i + n <= size; i += n) std::reverse(data + i, data + i + n);
}

const TPxEXIFMakerNoteDeviceInfo& DefaultDialect() {
  static const TPxEXIFMakerNoteDeviceInfo none;
  return none;
}

const TPxEXIFMakerNoteDeviceInfo& FindDialect(const std::vector<Byte>& data) {
  for (const TPxEXIFMakerNoteDeviceInfo& d : MakerNoteSignatures()) {
    // Data shorter than a signature can match on its beginning alone; the bounds checks in
    // ReadFromStream then reject it, since the directory would start past the end. The first match
    // wins, so the order of the signatures matters.
    const size_t n = std::min(data.size(), d.signature.size());
    if (n > 0 && std::memcmp(data.data(), d.signature.data(), n) == 0) return d;
  }
  return DefaultDialect();
}

}  // namespace

// The environment points at this object's own fData. A memberwise copy would keep pointing at the
// source's stream, which is why Assign copies the bytes and calls Update.
TPxTagsHandler::TPxTagsHandler() { fTIFFEnv.Stream = &fData; }

void TPxTagsHandler::Clear() {
  fUnparsedData.clear();
  fEXIFMakerInfo = DefaultDialect();
  fData.Clear();
  fTIFFEnv.IFD.clear();
}

void TPxTagsHandler::Assign(const TPxTagsHandler& source) {
  if (&source == this) return;
  fData.Clear();
  const Int64 size = const_cast<TMemoryStream&>(source.fData).Size();
  if (size > 0) fData.WriteBuffer(source.fData.Memory(), size);
  fData.SetPosition(0);
  Update();
  // Set after Update, which rebuilds only the directory and leaves these two fields alone.
  fUnparsedData = source.fUnparsedData;
  fEXIFMakerInfo = source.fEXIFMakerInfo;
}

void TPxTagsHandler::Update() {
  fTIFFEnv.Intel = true;
  fTIFFEnv.StreamBase = 0;
  fTIFFEnv.IFD.clear();
  const Int64 size = fData.Size();
  if (size < 2) return;
  const Byte* d = fData.Memory();
  // Limits the stored count to the entries that fit whole: 30 bytes hold 2 entries at most,
  // whatever the count says.
  const Int64 count = std::min<Int64>(Get16(d, true), (size - 2) / 12);
  fTIFFEnv.IFD.resize(size_t(count));
  for (Int64 i = 0; i < count; ++i) {
    const Byte* e = d + 2 + 12 * i;
    fTIFFEnv.IFD[size_t(i)] = TTIFFTAG{Get16(e, true), Get16(e + 2, true), Get32(e + 4, true), Get32(e + 8, true)};
  }
}

// Nothing is stored until the whole note has been converted, so each early return leaves the
// handler cleared. LittleEndian is the fallback order, used when neither a TIFF header nor the
// dialect sets one.
void TPxTagsHandler::ReadFromStream(TStream& Stream, Integer Size, Boolean LittleEndian) {
  Clear();
  if (Size <= 1) return;
  try {
    const Int64 start = Stream.Position();
    std::vector<Byte> raw(static_cast<size_t>(Size));
    if (Stream.Read(raw.data(), Size) != Size) return;
    TPxEXIFMakerNoteDeviceInfo info = FindDialect(raw);

    Int64 p = Int64(info.signature.size());
    Int64 base = 0;
    bool intel = LittleEndian;
    if (info.headerType == pxmnTIFF) {
      if (p + 8 > Size) return;
      base = p;
      info.TIFFHeader.Id = Get16(&raw[size_t(p)], true);
      // Both bytes of 0x4949 are equal, so the mark can be read before the order is known. Any
      // other value counts as big-endian.
      intel = info.TIFFHeader.Id == 0x4949;
      info.TIFFHeader.Ver = Get16(&raw[size_t(p) + 2], intel);
      info.TIFFHeader.PosIFD = Get32(&raw[size_t(p) + 4], intel);
      // The directory sits where the header says, normally right after it.
      p = base + Int64(info.TIFFHeader.PosIFD);
    } else if (info.headerType == pxmnIFDOFFSET) {
      if (p + 4 > Size) return;
      p = Get32(&raw[size_t(p)], true);
    }
    // A byte order fixed by the dialect overrides both the header and the caller's.
    if (info.byteOrder == pxboLittleEndian) intel = true;
    else if (info.byteOrder == pxboBigEndian) intel = false;
    if (!(p + 2 <= Size)) return;

    const Int64 n = Get16(&raw[size_t(p)], intel);
    if (!(n <= kMaxEntries && Size >= 12 * n)) return;

    // Values longer than 4 bytes are appended behind the directory: with 3 entries the first lands
    // at offset 38.
    std::vector<Byte> data(size_t(2 + 12 * n), 0);
    Put16(data.data(), Word(n), true);
    for (Int64 i = 0; i < n; ++i) {
      const Int64 at = p + 2 + 12 * i;
      // Entries cut off by the end of the note stay zero in data, though the count still includes
      // them.
      if (at + 12 > Size) break;
      const Byte* e = &raw[size_t(at)];
      Word type = Get16(e + 2, intel);
      Cardinal count = Get32(e + 4, intel);
      Byte value[4];
      std::memcpy(value, e + 8, 4);
      // Computed in 64 bits, as a count near 2^32 times 8 would wrap in 32 and slip past the
      // bounds check.
      const Int64 length = NoteTypeSize(type) * Int64(count);
      if (length > 4) {
        const Int64 offset = Get32(value, intel);
        // Turns the stored offset into an index into raw. With pxmnAbsolute it is a stream
        // position: 620 in a note starting at 500 gives 120. Otherwise it counts from base, which
        // is the signature's length under a TIFF header and 0 in the other cases.
        const Int64 s = info.base == pxmnAbsolute ? offset - start : offset + base;
        if (s < 0 || s + length > Size) {
          // A value outside the note loses its data, but the tag stays and the other entries are
          // still read.
          count = 0;
          std::memset(value, 0, 4);
        } else {
          const size_t d = data.size();
          data.insert(data.end(), raw.begin() + s, raw.begin() + s + length);
          if (!intel) SwapElements(data.data() + d, length, type);
          Put32(value, Cardinal(d), true);
        }
      } else if (!intel) {
        // Short values sit in the field itself and are swapped per element: the big-endian short
        // 00 05 00 00 becomes 05 00 00 00.
        SwapElements(value, 4, type);
      }
      // Taken only now, because the insert above may have moved the buffer.
      Byte* slot = data.data() + 2 + 12 * i;
      Put16(slot, Get16(e, intel), true);
      Put16(slot + 2, type, true);
      Put32(slot + 4, count, true);
      std::memcpy(slot + 8, value, 4);
    }
    fData.WriteBuffer(data.data(), Int64(data.size()));
    fData.SetPosition(0);
    fUnparsedData = std::move(raw);
    fEXIFMakerInfo = info;
    Update();
  } catch (const Exception&) {
    // A maker note that cannot be read is dropped; the image is read all the same.
    Clear();
  } catch (const std::bad_alloc&) {
    Clear();
  }
}

// Builds the note in memory as signature, optional header, directory, four zero bytes and the long
// values, then writes it in one go. Returns the bytes written, or 0 with the stream untouched when
// the note is too large. An empty fData gives a directory without entries.
Integer TPxTagsHandler::WriteToStream(TStream& Stream) {
  const TPxEXIFMakerNoteDeviceInfo& info = fEXIFMakerInfo;
  const Int64 start = Stream.Position();
  const Int64 sig = Int64(info.signature.size());
  std::vector<Byte> out(info.signature.begin(), info.signature.end());

  // The maker's parser expects its own byte order: the header's, the dialect's fixed
  // one, and the EXIF block's (little-endian) otherwise.
  bool intel = true;
  if (info.headerType == pxmnTIFF) {
    intel = info.TIFFHeader.Id == 0x4949;
    Byte h[8];
    Put16(h, intel ? 0x4949 : 0x4D4D, true);
    Put16(h + 2, info.TIFFHeader.Ver, intel);
    // The directory directly follows this 8-byte header, whatever position the note was read with.
    Put32(h + 4, 8, intel);
    out.insert(out.end(), h, h + 8);
  } else if (info.headerType == pxmnIFDOFFSET) {
    Byte h[4];
    Put32(h, Cardinal(sig + 4), true);
    out.insert(out.end(), h, h + 4);
  } else if (info.byteOrder == pxboBigEndian) {
    intel = false;
  }

  const Int64 size = fData.Size();
  const Byte* d = fData.Memory();
  const Int64 n = size >= 2 ? Get16(d, true) : 0;
  const size_t dir = out.size();
  out.resize(dir + 2 + 12 * size_t(n) + 4, 0);
  Put16(&out[dir], Word(n), intel);
  for (Int64 i = 0; i < n; ++i) {
    Byte entry[12] = {};
    // An entry that does not fit in fData stays zero, giving type 0 and count 0.
    if (2 + 12 * (i + 1) <= size) std::memcpy(entry, d + 2 + 12 * i, 12);
    const Word type = Get16(entry + 2, true);
    const Cardinal count = Get32(entry + 4, true);
    Byte value[4];
    std::memcpy(value, entry + 8, 4);
    const Int64 length = NoteTypeSize(type) * Int64(count);
    if (length > 4) {
      if (out.size() & 1) out.push_back(0);
      const Int64 at = Int64(out.size());  // position relative to start
      Cardinal offset;
      // An absolute offset includes the stream position, so the note must be written at its final
      // place; moving it later would break these offsets. Under a TIFF header the signature is
      // left out: with a 10-byte signature and 2 entries, the first value is at 48 and is stored
      // as 38.
      if (info.base == pxmnAbsolute) offset = Cardinal(start + at);
      else if (info.headerType == pxmnTIFF) offset = Cardinal(at - sig);
      else offset = Cardinal(at);
      // Read before value is overwritten with the new offset. If the old range lies outside fData,
      // the value is written as zeros.
      const Int64 from = Get32(value, true);
      const size_t here = out.size();
      out.resize(here + size_t(length), 0);
      if (from >= 0 && from + length <= size) std::memcpy(&out[here], d + from, size_t(length));
      if (!intel) SwapElements(&out[here], length, type);
      Put32(value, offset, intel);
    } else if (!intel) {
      SwapElements(value, 4, type);
    }
    // Looked up after the resizes, which may have moved the buffer.
    Byte* slot = &out[dir + 2 + 12 * size_t(i)];
    Put16(slot, Get16(entry, true), intel);
    Put16(slot + 2, type, intel);
    Put32(slot + 4, count, intel);
    std::memcpy(slot + 8, value, 4);
  }
  if (out.size() & 1) out.push_back(0);
  // The size is even by now, so the largest note written has 65000 bytes.
  if (Int64(out.size()) >= kLargestNote) return 0;
  Stream.WriteBuffer(out.data(), Int64(out.size()));
  return Integer(out.size());
}

// Tells a missing tag from a stored zero, which GetInteger alone cannot do because its fallback is
// 0.
Boolean TPxTagsHandler::TagExists(Word Tag) const { return FindTiffTag(fTIFFEnv, Tag) >= 0; }
Integer TPxTagsHandler::TagLength(Word Tag) const { return Integer(GetTiffTagCount(fTIFFEnv, Tag)); }
Integer TPxTagsHandler::GetInteger(Word Tag) const { return GetTiffTagInteger(fTIFFEnv, Tag, 0); }
Integer TPxTagsHandler::GetIntegerIndexed(Word Tag, Integer Index) const {
  return GetTiffTagIntegerIndexed(fTIFFEnv, Tag, Index, 0);
}
Double TPxTagsHandler::GetRational(Word Tag, Double DefaultValue) const {
  return GetTiffTagRational(fTIFFEnv, Tag, DefaultValue);
}
Double TPxTagsHandler::GetRationalIndexed(Word Tag, Integer Index, Double DefVal) const {
  return GetTiffTagRationalIndexed(fTIFFEnv, Tag, Index, DefVal);
}
std::vector<Cardinal> TPxTagsHandler::GetIntegerArray(Word Tag) const { return GetTiffTagIntegerArray(fTIFFEnv, Tag); }
std::vector<Byte> TPxTagsHandler::GetRawData(Word Tag) const { return GetTiffTagRawData(fTIFFEnv, Tag); }
std::string TPxTagsHandler::GetString(Word Tag) const { return GetTiffTagString(fTIFFEnv, Tag, true); }
std::string TPxTagsHandler::GetMiniString(Word Tag) const { return GetTiffTagMiniString(fTIFFEnv, Tag, true); }
