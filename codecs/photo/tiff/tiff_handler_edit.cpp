/*
 * Reads and changes the tags and pages held in memory, both addressed by zero-based index. Lookups
 * go through Page and Entry, which turn a bad index into nullptr, so getters answer a default and
 * edits do nothing. Typed getters fetch bytes through GetValueRAW and typed values are stored
 * through SetValueRAW, with the conversion to or from the handler's byte order done around them.
 * Replacing a tag deletes the old entry and appends the new one, so tag indices found earlier must
 * be looked up again.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagebase/metadata/tiff_byte_order.h"
#include "codecs/photo/tiff/tiff_handler.h"
#include "codecs/photo/tiff/tiff_handler_layout.h"

using namespace tiff_handler;

namespace {

// Fractions are cut toward zero, so -2.7 becomes -2; a text or an empty value counts as 0.
Int64 AsInteger(const TPxTagValue& v) {
  if (const Int64* i = std::get_if<Int64>(&v)) return *i;
  if (const Double* d = std::get_if<Double>(&v)) return Int64(Trunc(*d));
  return 0;
}

Double AsDouble(const TPxTagValue& v) {
  if (const Int64* i = std::get_if<Int64>(&v)) return Double(*i);
  if (const Double* d = std::get_if<Double>(&v)) return *d;
  return 0;
}

// A directory counts its entries in 16 bits.
constexpr size_t kMaxEntries = 0xFFFF;

// Offset and sub-directory tags hold data the editor manages itself.
bool IsManaged(const TPxTIFFEntry& e, Word version) { return e.IsSubDirectory || OffsetPartner(e.Tag, version); }

}  // namespace

const TPxTIFFDirectory* TPxTIFFHandler::Page(Integer pageIndex) const {
  return pageIndex >= 0 && pageIndex < GetPagesCount() ? &fPages[size_t(pageIndex)] : nullptr;
}

const TPxTIFFEntry* TPxTIFFHandler::Entry(Integer pageIndex, Integer tagIndex) const {
  const TPxTIFFDirectory* page = Page(pageIndex);
  return page && tagIndex >= 0 && tagIndex < Integer(page->size()) ? &(*page)[size_t(tagIndex)] : nullptr;
}

TPxTIFFEntry* TPxTIFFHandler::Entry(Integer pageIndex, Integer tagIndex) {
  // Borrows the bounds checks of the const overload; the cast is valid because this handler is not
  // const here.
  return const_cast<TPxTIFFEntry*>(static_cast<const TPxTIFFHandler*>(this)->Entry(pageIndex, tagIndex));
}

const Byte* TPxTIFFHandler::ValueBytes(const TPxTIFFEntry& e) const {
  // Multiplied in 64 bits so that a huge Count cannot wrap round. Two SHORTs (4 bytes) lie in
  // Value, three (6 bytes) in Data. GetValueRAW and GetString turn managed entries away first,
  // because the reader empties the Data of an offset tag but keeps its Count.
  return Int64(TypeSize(e.Type)) * e.Count > 4 ? e.Data.data() : e.Value;
}

void TPxTIFFHandler::FreeData() {
  fPages.clear();
  // With no pages left, the next TIFF inserted may have either byte order and sets both fields
  // anew.
  fBigEndian = false;
  fVersion = 42;
}

Integer TPxTIFFHandler::GetTagsCount(Integer pageIndex) const {
  const TPxTIFFDirectory* page = Page(pageIndex);
  return page ? Integer(page->size()) : 0;
}

Integer TPxTIFFHandler::GetTagCode(Integer pageIndex, Integer tagIndex) const {
  const TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  // Tag codes are unsigned 16-bit numbers, so -1 cannot be mistaken for one.
  return e ? e->Tag : -1;
}

TPxTagType TPxTIFFHandler::GetTagType(Integer pageIndex, Integer tagIndex) const {
  const TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  return e ? TPxTagType(e->Type) : TPxTagType(0);
}

Integer TPxTIFFHandler::GetTagLength(Integer pageIndex, Integer tagIndex) const {
  const TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  return e ? Integer(e->Count) : 0;
}

Integer TPxTIFFHandler::GetTagLengthInBytes(Integer pageIndex, Integer tagIndex) const {
  const TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  return e ? Integer(Int64(e->Count) * TypeSize(e->Type)) : 0;
}

Integer TPxTIFFHandler::FindTag(Integer pageIndex, Integer tagCode) const {
  const TPxTIFFDirectory* page = Page(pageIndex);
  if (!page) return -1;
  for (size_t i = 0; i < page->size(); ++i)
    if ((*page)[i].Tag == tagCode) return Integer(i);
  return -1;
}

const Byte* TPxTIFFHandler::GetValueRAW(Integer pageIndex, Integer tagIndex, Integer arrayIndex) const {
  const TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  // The test for a negative index comes before the cast, which would otherwise turn it into a
  // large positive number.
  if (!e || IsManaged(*e, fVersion) || arrayIndex < 0 || Cardinal(arrayIndex) >= e->Count) return nullptr;
  const Integer size = TypeSize(e->Type);
  return size ? ValueBytes(*e) + size_t(arrayIndex) * size_t(size) : nullptr;
}

Int64 TPxTIFFHandler::GetInteger(Integer pageIndex, Integer tagIndex, Integer arrayIndex) const {
  const Byte* p = GetValueRAW(pageIndex, tagIndex, arrayIndex);
  if (!p) return 0;
  const bool intel = !fBigEndian;
  // The entry exists here: GetValueRAW has already found it with the same indices.
  switch (Entry(pageIndex, tagIndex)->Type) {
    case ttByte: case ttAscii: case ttUndefined: return p[0];
    case ttSByte: return ShortInt(p[0]);
    case ttShort: case ttSShort: return tiff_bytes::Get16(p, intel);
    case ttLong: case ttLongOffset: return tiff_bytes::Get32(p, intel);
    // Made signed before it widens to 64 bits, so FF FF FF FF gives -1 and not 4294967295.
    case ttSLong: return Integer(tiff_bytes::Get32(p, intel));
    default: return 0;
  }
}

// Takes the stored bytes as text whatever the field type. NULs at the end are dropped but those
// inside stay, so several strings packed in one value remain separated.
std::string TPxTIFFHandler::GetString(Integer pageIndex, Integer tagIndex) const {
  const TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  if (!e || IsManaged(*e, fVersion)) return {};
  const Byte* p = ValueBytes(*e);
  std::string text(reinterpret_cast<const char*>(p), size_t(std::min<Int64>(Int64(TypeSize(e->Type)) * e->Count, 
                                                                              e->Data.empty() ? 4 : Int64(e->Data.size()))));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

Double TPxTIFFHandler::GetFloat(Integer pageIndex, Integer tagIndex, Integer arrayIndex) const {
  const Byte* p = GetValueRAW(pageIndex, tagIndex, arrayIndex);
  if (!p) return 0;
  const bool intel = !fBigEndian;
  switch (Entry(pageIndex, tagIndex)->Type) {
    case ttRational: {
      const Cardinal num = tiff_bytes::Get32(p, intel), den = tiff_bytes::Get32(p + 4, intel);
      // A zero denominator counts as 1: 5/0 comes out as 5 instead of infinity.
      return Double(num) / Double(den ? den : 1);
    }
    case ttSRational: {
      const Integer num = Integer(tiff_bytes::Get32(p, intel)), den = Integer(tiff_bytes::Get32(p + 4, intel));
      return Double(num) / Double(den ? den : 1);
    }
    case ttFloat: {
      const Cardinal bits = tiff_bytes::Get32(p, intel);
      Single f;
      // Copies the bit pattern, where a numeric conversion would change it: 0x3F800000 becomes
      // 1.0.
      std::memcpy(&f, &bits, 4);
      return f;
    }
    case ttDouble: {
      // The eight bytes are read as two 32-bit halves; the low half comes first in little-endian
      // data, the high half in big-endian data.
      const uint64_t bits = intel ? uint64_t(tiff_bytes::Get32(p, true)) | uint64_t(tiff_bytes::Get32(p + 4, true)) << 32
                                  : uint64_t(tiff_bytes::Get32(p, false)) << 32 | tiff_bytes::Get32(p + 4, false);
      Double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    default: return 0;
  }
}

// The field type picks the kind of result. A text comes back whole, with arrayIndex ignored; for a
// number, an index outside the value gives 0, not an empty result.
TPxTagValue TPxTIFFHandler::GetValue(Integer pageIndex, Integer tagIndex, Integer arrayIndex) const {
  const TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  if (!e) return {};
  switch (e->Type) {
    case ttAscii: return GetString(pageIndex, tagIndex);
    case ttRational: case ttSRational: case ttFloat: case ttDouble: return GetFloat(pageIndex, tagIndex, arrayIndex);
    case 0: return {};
    default:
      if (e->Type >= ttLongOffset) return {};
      return GetInteger(pageIndex, tagIndex, arrayIndex);
  }
}

// Builds the value's bytes in the handler's byte order and leaves storing them to SetValueRAW. A
// value of the wrong kind is stored as 0 or as an empty text; it does not delete the tag.
void TPxTIFFHandler::SetValue(Integer pageIndex, Integer tagCode, TPxTagType tagType, const TPxTagValue& value) {
  if (!Page(pageIndex) || TypeSize(tagType) == 0) return;
  const bool intel = !fBigEndian;
  std::vector<Byte> bytes;
  Cardinal count = 1;
  // Appends, so two calls in a row make up an 8-byte value.
  auto put32 = [&](Cardinal v) {
    bytes.resize(bytes.size() + 4);
    tiff_bytes::Put32(&bytes[bytes.size() - 4], v, intel);
  };
  switch (tagType) {
    case ttAscii: {
      const std::string* text = std::get_if<std::string>(&value);
      const std::string s = text ? *text : std::string();
      bytes.assign(s.begin(), s.end());
      // The closing NUL is part of the count: "abc" is stored with Count 4 and still fits the
      // inline field.
      bytes.push_back(0);
      count = Cardinal(bytes.size());
      break;
    }
    case ttByte: case ttSByte: case ttUndefined: bytes.push_back(Byte(AsInteger(value))); break;
    case ttShort: case ttSShort:
      bytes.resize(2);
      // The low 16 bits are kept: -1 is stored as 0xFFFF and 65537 as 1.
      tiff_bytes::Put16(bytes.data(), Word(AsInteger(value)), intel);
      break;
    case ttLong: case ttSLong: case ttLongOffset: put32(Cardinal(AsInteger(value))); break;
    case ttRational: case ttSRational:
      // 1.5 becomes 15000/10000. Going through Integer keeps the sign, so -0.5 is stored as the
      // two's complement of 5000 over 10000.
      put32(Cardinal(Integer(Trunc(AsDouble(value) * 10000))));
      put32(10000);
      break;
    case ttFloat: {
      const Single f = Single(AsDouble(value));
      Cardinal bits;
      std::memcpy(&bits, &f, 4);
      put32(bits);
      break;
    }
    case ttDouble: {
      const Double d = AsDouble(value);
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      // The same order of halves that GetFloat expects.
      if (intel) put32(Cardinal(bits)), put32(Cardinal(bits >> 32));
      else put32(Cardinal(bits >> 32)), put32(Cardinal(bits));
      break;
    }
    default: return;
  }
  SetValueRAW(pageIndex, tagCode, tagType, Integer(count), bytes.data());
}

void TPxTIFFHandler::SetValueRAW(Integer pageIndex, Integer tagCode, TPxTagType tagType, Integer dataNum,
                                 const void* buffer) {
  TPxTIFFDirectory* page = const_cast<TPxTIFFDirectory*>(Page(pageIndex));
  const Integer size = TypeSize(tagType);
  // A dataNum of 0 is accepted and stores an entry without elements.
  if (!page || size == 0 || dataNum < 0) return;
  const Integer existing = FindTag(pageIndex, tagCode);
  // Deleting first frees a slot, so a tag can be replaced even on a full page; a new tag is
  // refused there.
  if (existing >= 0) DeleteTag(pageIndex, existing);
  else if (page->size() >= kMaxEntries) return;
  TPxTIFFEntry e;
  e.Tag = Word(tagCode);
  e.Type = Word(tagType);
  e.Count = Cardinal(dataNum);
  const size_t bytes = size_t(dataNum) * size_t(size);
  const Byte* src = static_cast<const Byte*>(buffer);
  if (bytes > 4) {
    // Without a buffer the value stays all zeros.
    e.Data.assign(bytes, 0);
    if (src) std::copy_n(src, bytes, e.Data.begin());
  } else if (src) {
    // Shorter values fill the field from the left and the rest stays zero: a little-endian SHORT 5
    // is 05 00 00 00.
    std::copy_n(src, bytes, e.Value);
  }
  // Offset tags set by value hold one empty block per element.
  if (OffsetPartner(e.Tag, fVersion)) e.Blocks.resize(e.Count);
  // Goes to the end, not to its place in tag order, though pages come sorted from the reader.
  page->push_back(std::move(e));
}

void TPxTIFFHandler::DeleteTag(Integer pageIndex, Integer tagIndex) {
  // Checks both indices, which the direct access and the erase below rely on.
  if (!Entry(pageIndex, tagIndex)) return;
  TPxTIFFDirectory& page = fPages[size_t(pageIndex)];
  page.erase(page.begin() + tagIndex);
}

void TPxTIFFHandler::ChangeTagCode(Integer pageIndex, Integer tagIndex, Integer newCode) {
  TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  // A new code would part the blocks or the sub-directory from the tag that gives them their
  // meaning.
  if (!e || IsManaged(*e, fVersion) || newCode < 0 || newCode > 0xFFFF) return;
  e->Tag = Word(newCode);
}

void TPxTIFFHandler::CopyTag(Integer srcPageIndex, Integer srcTagIndex, const TPxTIFFHandler& source,
                             Integer dstPageIndex) {
  const TPxTIFFEntry* e = source.Entry(srcPageIndex, srcTagIndex);
  // Values are copied as raw bytes, which would read wrongly under the other byte order.
  if (!e || !Page(dstPageIndex) || source.fBigEndian != fBigEndian) return;
  TPxTIFFEntry copy = *e;  // copied first: source may be this very page
  const Integer existing = FindTag(dstPageIndex, copy.Tag);
  if (existing >= 0) DeleteTag(dstPageIndex, existing);
  else if (fPages[size_t(dstPageIndex)].size() >= kMaxEntries) return;
  fPages[size_t(dstPageIndex)].push_back(std::move(copy));
}

std::string TPxTIFFHandler::GetTagDescription(Integer pageIndex, Integer tagIndex) const {
  return TiffTagName(GetTagCode(pageIndex, tagIndex));
}

void TPxTIFFHandler::DeletePage(Integer pageIndex) {
  if (Page(pageIndex)) fPages.erase(fPages.begin() + pageIndex);
}

void TPxTIFFHandler::ExchangePage(Integer Index1, Integer Index2) {
  // Swaps the two vectors' storage, so no tag or strip data is copied.
  if (Page(Index1) && Page(Index2)) std::swap(fPages[size_t(Index1)], fPages[size_t(Index2)]);
}

void TPxTIFFHandler::MovePage(Integer CurIndex, Integer NewIndex) {
  if (!Page(CurIndex) || !Page(NewIndex) || CurIndex == NewIndex) return;
  TPxTIFFDirectory page = std::move(fPages[size_t(CurIndex)]);
  fPages.erase(fPages.begin() + CurIndex);
  // NewIndex is the final position: moving page 0 to 2 in A B C D gives B C A D. After the erase,
  // the old last index equals the page count, which is still a valid place to insert.
  fPages.insert(fPages.begin() + NewIndex, std::move(page));
}

Integer TPxTIFFHandler::InsertPage(Integer pageIndex) {
  // A negative index also means the end here, whereas InsertTIFFStream takes it as the front.
  const Integer at = Page(pageIndex) ? pageIndex : GetPagesCount();
  fPages.insert(fPages.begin() + at, TPxTIFFDirectory{});
  return at;
}

Integer TPxTIFFHandler::InsertPage(Integer pageIndex, const TPxTIFFHandler& sourceHandler, Integer sourcePage) {
  const TPxTIFFDirectory* source = sourceHandler.Page(sourcePage);
  // Values are kept in their file's byte order: pages of the other order cannot be copied.
  if (!source || sourceHandler.fBigEndian != fBigEndian) return -1;
  // Copied before the insertion: when the source is this same handler, inserting shifts or
  // reallocates fPages and source would no longer point at the page.
  TPxTIFFDirectory copy = *source;
  const Integer at = InsertPage(pageIndex);
  fPages[size_t(at)] = std::move(copy);
  return at;
}
