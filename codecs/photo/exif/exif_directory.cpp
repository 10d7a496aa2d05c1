/*
 * Reads, edits and rewrites the directories of a TIFF-structured EXIF block held in memory. Open
 * takes the bytes and settles the byte order that every later read and write follows. Directories
 * are then read into entry lists whose four-byte fields keep the block's own order, values are
 * fetched or stored through those entries, and WriteDirectory puts a list back. Storing a value
 * changes only the bytes and the returned entry, so the directory has to be written afterwards for
 * the block to refer to it. TurnLittleEndian converts a whole big-endian block in place.
 */
#include "codecs/photo/exif/exif_directory.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/metadata/tiff_directory.h"

namespace {

// Tag and type of two bytes each, then a four-byte count and a four-byte field holding the value
// or its offset.
constexpr size_t kEntrySize = 12;

// Bytes that turn together: a rational is two LONGs, each turned on its own.
size_t SwapElementSize(Word Type) {
  return Type == ttRational || Type == ttSRational ? 4 : size_t(TiffTagTypeSize(Type));
}

}  // namespace

// Sorted must be ordered by First. Comparing with the furthest end so far, not just the previous
// span, catches spans inside a long earlier one: after 0-100 and 10-20, the span 30-40 is still
// marked. Looking ahead, the next span is enough, because later ones start no earlier.
std::vector<bool> OverlappingSpans(const std::vector<TExifSpan>& Sorted) {
  std::vector<bool> over(Sorted.size());
  Int64 reach = 0;
  for (size_t i = 0; i < Sorted.size(); ++i) {
    over[i] = (i > 0 && Sorted[i].First < reach) || (i + 1 < Sorted.size() && Sorted[i + 1].First < Sorted[i].End);
    reach = std::max(reach, Sorted[i].End);
  }
  return over;
}

// With duplicate tags the first entry wins. The pointer is good only while Entries is not changed.
const TExifEntry* TExifDirectory::Find(Word Tag) const {
  for (const TExifEntry& e : Entries)
    if (e.Tag == Tag) return &e;
  return nullptr;
}

// Covers the larger of the room read from the block and the present entries, so a directory that
// lost entries still claims its old bytes: offset 8 with room for 10 gives 8 to 134.
TExifSpan TExifDirectory::Place() const {
  const Int64 entries = Int64(std::max<size_t>(Room, Entries.size()));
  return {Int64(Offset), Int64(Offset) + 2 + Int64(kEntrySize) * entries + 4};
}

// The bytes are kept even when the answer is false. The order mark has to be read before the 42,
// which is stored in that order.
bool TExifBlockBytes::Open(std::vector<Byte> Bytes) {
  bytes_ = std::move(Bytes);
  if (bytes_.size() < 8) return false;
  if (bytes_[0] == 'I' && bytes_[1] == 'I') intel_ = true;
  else if (bytes_[0] == 'M' && bytes_[1] == 'M') intel_ = false;
  else return false;
  return Get16(2) == 42;
}

// These accessors do not check the position; the caller must have established that it lies inside
// the block.
Word TExifBlockBytes::Get16(size_t at) const { return tiff_bytes::Get16(&bytes_[at], intel_); }
Cardinal TExifBlockBytes::Get32(size_t at) const { return tiff_bytes::Get32(&bytes_[at], intel_); }
void TExifBlockBytes::Put16(size_t at, Word v) { tiff_bytes::Put16(&bytes_[at], v, intel_); }
void TExifBlockBytes::Put32(size_t at, Cardinal v) { tiff_bytes::Put32(&bytes_[at], v, intel_); }
Cardinal TExifBlockBytes::FieldNumber(const TExifEntry& Entry) const {
  return tiff_bytes::Get32(Entry.Field, intel_);
}

std::optional<TExifDirectory> TExifBlockBytes::ReadDirectory(Cardinal Offset) const {
  // The header and the directory's own count come first: nothing below 8 is a directory.
  if (Offset < 8 || Int64(Offset) + 2 > Int64(bytes_.size())) return std::nullopt;
  const Word count = Get16(Offset);
  // Summed in 64 bits, since an offset near the 32-bit limit would wrap and pass the size check.
  const Int64 end = Int64(Offset) + 2 + Int64(count) * Int64(kEntrySize) + 4;
  if (end > Int64(bytes_.size())) return std::nullopt;
  TExifDirectory d;
  d.Offset = Offset;
  d.Entries.reserve(count);
  for (size_t i = 0, at = Offset + 2; i < count; ++i, at += kEntrySize) {
    TExifEntry e;
    e.Tag = Get16(at);
    e.Type = Get16(at + 2);
    e.Count = Get32(at + 4);
    std::memcpy(e.Field, &bytes_[at + 8], 4);
    d.Entries.push_back(e);
  }
  d.Next = Get32(size_t(end - 4));
  d.Room = count;
  return d;
}

// Complements ReadDirectory: it answers only for a directory whose stated count runs past the
// block's end, and salvages the leading entries. With offset 8, a count of 10 and a block of 100
// bytes, seven entries are kept, and written back they end at 98.
std::optional<TExifDirectory> TExifBlockBytes::ReadDirectoryCut(Cardinal Offset) const {
  if (Offset < 8 || Int64(Offset) + 2 > Int64(bytes_.size())) return std::nullopt;
  const Int64 whole = Int64(Offset) + 2 + Int64(Get16(Offset)) * Int64(kEntrySize) + 4;
  if (whole <= Int64(bytes_.size())) return std::nullopt;
  TExifDirectory d;
  d.Offset = Offset;
  // The entries kept and the next offset written back after them stay inside the block.
  for (size_t at = Offset + 2; at + kEntrySize + 4 <= bytes_.size(); at += kEntrySize) {
    TExifEntry e;
    e.Tag = Get16(at);
    // Directories are sorted by tag, so a tag that does not rise is taken as the end of the real
    // entries.
    if (!d.Entries.empty() && e.Tag <= d.Entries.back().Tag) break;
    e.Type = Get16(at + 2);
    e.Count = Get32(at + 4);
    std::memcpy(e.Field, &bytes_[at + 8], 4);
    d.Entries.push_back(e);
  }
  // Room is what was kept, not the stated count, so WriteDirectory can put the list back in place
  // without passing the block's end.
  d.Room = Cardinal(d.Entries.size());
  return d;
}

std::optional<TExifDirectory> TExifBlockBytes::ReadPointed(const TExifDirectory& Parent, Word Tag) const {
  const TExifEntry* e = Parent.Find(Tag);
  if (!e || e->Count != 1 || (e->Type != ttLong && e->Type != ttLongOffset)) return std::nullopt;
  const Cardinal at = FieldNumber(*e);
  // A directory pointing at its parent would make a loop of the walk.
  if (at == Parent.Offset) return std::nullopt;
  return ReadDirectory(at);
}

Int64 TExifBlockBytes::ValueSize(const TExifEntry& Entry) {
  return Int64(TiffTagTypeSize(Entry.Type)) * Int64(Entry.Count);
}

// Nothing is returned both for a value held in the field itself and for one reaching past the
// block; callers that must tell them apart check ValueSize too.
std::optional<std::pair<Int64, Int64>> TExifBlockBytes::ValueRange(const TExifEntry& Entry) const {
  const Int64 size = ValueSize(Entry);
  if (size <= 4) return std::nullopt;
  const Int64 from = FieldNumber(Entry);
  if (from + size > Int64(bytes_.size())) return std::nullopt;
  return std::make_pair(from, from + size);
}

// The bytes come back in the block's order, not turned for the caller.
std::optional<TExifValue> TExifBlockBytes::Value(const TExifEntry& Entry) const {
  TExifValue v;
  v.Type = Entry.Type;
  v.Count = Entry.Count;
  const Int64 size = ValueSize(Entry);
  if (size <= 4) {
    v.Bytes.assign(Entry.Field, Entry.Field + size);
    return v;
  }
  const auto range = ValueRange(Entry);
  if (!range) return std::nullopt;
  v.Bytes.assign(bytes_.begin() + range->first, bytes_.begin() + range->second);
  return v;
}

// Pads to an even offset first, so a block of 101 bytes places the data at 102. Growing may move
// the storage, which invalidates pointers and iterators into bytes_.
Cardinal TExifBlockBytes::Append(const Byte* Data, size_t Size) {
  if (bytes_.size() % 2) bytes_.push_back(0);
  const Cardinal at = Cardinal(bytes_.size());
  bytes_.insert(bytes_.end(), Data, Data + Size);
  return at;
}

// Value must already be in the block's byte order; FromLittleEndian brings it there. Up to four
// bytes go into the field, more are appended and the field gets their offset.
TExifEntry TExifBlockBytes::Store(Word Tag, const TExifValue& Value) {
  TExifEntry e;
  e.Tag = Tag;
  e.Type = Value.Type;
  e.Count = Value.Count;
  if (Value.Bytes.size() <= 4) std::copy(Value.Bytes.begin(), Value.Bytes.end(), e.Field);
  else tiff_bytes::Put32(e.Field, Append(Value.Bytes.data(), Value.Bytes.size()), intel_);
  return e;
}

// Works only for a value outside its entry with the same type, count and size, and not when other
// data shares its bytes. On false nothing has changed, and the caller can fall back on Store.
bool TExifBlockBytes::Overwrite(const TExifEntry& Entry, const TExifValue& Value) {
  if (Entry.Type != Value.Type || Entry.Count != Value.Count || Entry.Overlapped) return false;
  const auto range = ValueRange(Entry);
  if (!range || range->second - range->first != Int64(Value.Bytes.size())) return false;
  std::copy(Value.Bytes.begin(), Value.Bytes.end(), bytes_.begin() + range->first);
  return true;
}

TExifValue TExifBlockBytes::FromLittleEndian(TExifValue Value) const {
  if (!intel_) Value.Bytes = SwapExifValueOrder(Value.Type, Value.Bytes);
  return Value;
}

TExifEntry TExifBlockBytes::Long(Word Tag, Cardinal Number) const {
  TExifEntry e;
  e.Tag = Tag;
  e.Type = ttLong;
  e.Count = 1;
  tiff_bytes::Put32(e.Field, Number, intel_);
  return e;
}

// Reuses the old place when the entries fit the room there, otherwise appends. The caller must
// store the returned offset in whatever points at the directory, since it may have moved.
Cardinal TExifBlockBytes::WriteDirectory(const TExifDirectory& Directory, Cardinal Next) {
  std::vector<TExifEntry> entries = Directory.Entries;
  // TIFF wants ascending tags; the stable sort keeps entries with equal tags in their given order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TExifEntry& a, const TExifEntry& b) { return a.Tag < b.Tag; });
  std::vector<Byte> d(2 + entries.size() * kEntrySize + 4);
  tiff_bytes::Put16(d.data(), Word(entries.size()), intel_);
  for (size_t i = 0; i < entries.size(); ++i) {
    Byte* p = &d[2 + i * kEntrySize];
    tiff_bytes::Put16(p, entries[i].Tag, intel_);
    tiff_bytes::Put16(p + 2, entries[i].Type, intel_);
    tiff_bytes::Put32(p + 4, entries[i].Count, intel_);
    std::memcpy(p + 8, entries[i].Field, 4);
  }
  tiff_bytes::Put32(&d[d.size() - 4], Next, intel_);
  if (Directory.Offset && entries.size() <= Directory.Room && Directory.Offset + d.size() <= bytes_.size()) {
    std::copy(d.begin(), d.end(), bytes_.begin() + Directory.Offset);
    return Directory.Offset;
  }
  return Append(d.data(), d.size());
}

// Directories must list every directory still in use, as any left out stays big-endian. All checks
// that can fail come before the first change, so false leaves the block untouched.
bool TExifBlockBytes::TurnLittleEndian(const std::vector<TExifDirectory*>& Directories) {
  if (intel_) return true;
  for (const TExifDirectory* d : Directories) {
    // Such a directory would be appended elsewhere when written, and the offsets pointing at it
    // are not updated here.
    if (d->Offset == 0 || d->Entries.size() > d->Room) return false;
    for (const TExifEntry& e : d->Entries)
      if (ValueSize(e) > 4 && !ValueRange(e)) return false;
  }
  // Has to be read while the block still counts as big-endian; it is written back after the
  // switch.
  const Cardinal first = FirstDirectory();
  // Each out-of-line value with the entries that share it whole.
  struct TShared {
    TExifSpan Span;
    std::vector<TExifEntry*> Entries;
    bool CopiedOut = false;
  };
  // The map's ordering by start supplies the sorted spans OverlappingSpans needs. Entries with
  // exactly the same range fall into one item, so a shared value is turned once.
  std::map<std::pair<Int64, Int64>, TShared> shared;
  for (TExifDirectory* d : Directories)
    for (TExifEntry& e : d->Entries)
      if (const auto range = ValueRange(e)) {
        TShared& s = shared[*range];
        s.Span = {range->first, range->second};
        s.Entries.push_back(&e);
      }
  // A value turned where it stands must be turned once and for its own elements: one that
  // another lies over part of, or that entries of other element sizes share, would be
  // turned twice or for the other's elements. Each of its entries gets a turned copy of its
  // own at the block's end.
  std::vector<TShared*> order;
  std::vector<TExifSpan> spans;
  for (auto& [range, s] : shared) {
    order.push_back(&s);
    spans.push_back(s.Span);
  }
  const std::vector<bool> over = OverlappingSpans(spans);
  for (size_t i = 0; i < order.size(); ++i) {
    TShared& s = *order[i];
    const Word type = s.Entries.front()->Type;
    // For example, four SHORTs and two LONGs over the same eight bytes need different swaps.
    const bool mixed = std::any_of(s.Entries.begin(), s.Entries.end(), [&](const TExifEntry* e) {
      return SwapElementSize(e->Type) != SwapElementSize(type);
    });
    s.CopiedOut = over[i] || mixed;
  }
  // The copies are made from the bytes as they were, before anything turns.
  std::vector<std::pair<TExifEntry*, std::vector<Byte>>> copies;
  for (TShared* s : order)
    if (s->CopiedOut)
      for (TExifEntry* e : s->Entries)
        copies.emplace_back(e, SwapExifValueOrder(e->Type, Value(*e)->Bytes));
  for (TShared* s : order) {
    if (s->CopiedOut) continue;
    const std::vector<Byte> value(bytes_.begin() + s->Span.First, bytes_.begin() + s->Span.End);
    const std::vector<Byte> swapped = SwapExifValueOrder(s->Entries.front()->Type, value);
    std::copy(swapped.begin(), swapped.end(), bytes_.begin() + s->Span.First);
  }
  for (TExifDirectory* d : Directories)
    for (TExifEntry& e : d->Entries) {
      if (ValueSize(e) > 4) {
        // The field is an offset here, so all four bytes turn, whatever the value's type.
        std::reverse(e.Field, e.Field + 4);
        continue;
      }
      // Only the bytes the value uses are turned: a single SHORT 00 01 becomes 01 00 and the other
      // two bytes stay.
      const std::vector<Byte> swapped = SwapExifValueOrder(e.Type, std::vector<Byte>(e.Field, e.Field + ValueSize(e)));
      std::copy(swapped.begin(), swapped.end(), e.Field);
    }
  intel_ = true;
  // Must follow the loop above, which would otherwise reverse these new offsets as well.
  for (auto& [e, bytes] : copies) tiff_bytes::Put32(e->Field, Append(bytes.data(), bytes.size()), true);
  bytes_[0] = bytes_[1] = 'I';
  Put16(2, 42);
  Put32(4, first);
  for (const TExifDirectory* d : Directories) WriteDirectory(*d, d->Next);
  return true;
}

// Reverses each element and is its own inverse. A rational turns as two halves: 00 00 00 01 00 00
// 00 02 becomes 01 00 00 00 02 00 00 00. A trailing partial element stays as it is.
std::vector<Byte> SwapExifValueOrder(Word Type, const std::vector<Byte>& Bytes) {
  const size_t element = SwapElementSize(Type);
  std::vector<Byte> out = Bytes;
  // Single bytes have no order, and an element size of 0 would keep the loop below from advancing.
  if (element < 2) return out;
  for (size_t at = 0; at + element <= out.size(); at += element)
    std::reverse(out.begin() + Int64(at), out.begin() + Int64(at + element));
  return out;
}
