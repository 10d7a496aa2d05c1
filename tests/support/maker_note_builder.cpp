/*
 * Collects entries, pointed-at directories and data blocks, and turns them into bytes only when
 * asked to lay them out. The adding methods return the directory itself so that calls can be
 * chained, and they store copies, so later changes to a nested directory do not show. Laying out
 * recurses into nested directories with the same origin, which keeps all their offsets on one
 * scale. Since the bytes are made anew for each position, one directory can be laid at several
 * places.
 */
#include "tests/support/maker_note_builder.h"

#include <algorithm>

namespace bwtest {

namespace {

constexpr uint16_t kAscii = 2;

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Out-of-line values start at even places.
void Pad(std::vector<uint8_t>& bytes) {
  // Evenness counts from the start of the vector, so a value is at an even place in the whole only
  // if its directory starts at one.
  if (bytes.size() % 2) bytes.push_back(0);
}

}  // namespace

std::vector<uint8_t> NoteDirectory::U16(uint16_t v) const {
  return big_ ? std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)} : std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
}

std::vector<uint8_t> NoteDirectory::U32(uint32_t v) const {
  std::vector<uint8_t> b{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  if (!big_) std::reverse(b.begin(), b.end());
  return b;
}

NoteDirectory& NoteDirectory::Ascii(uint16_t Tag, const std::string& Text) {
  std::vector<uint8_t> b(Text.begin(), Text.end());
  // The terminating zero is counted too: "abc" has a count of 4 and still fits in its entry.
  b.push_back(0);
  entries_.push_back({Tag, kAscii, uint32_t(b.size()), b, {}});
  return *this;
}

NoteDirectory& NoteDirectory::Short(uint16_t Tag, uint16_t Value) { return Shorts(Tag, {Value}); }

NoteDirectory& NoteDirectory::Shorts(uint16_t Tag, const std::vector<uint16_t>& Values) {
  std::vector<uint8_t> b;
  for (uint16_t v : Values) Append(b, U16(v));
  entries_.push_back({Tag, kNoteShort, uint32_t(Values.size()), b, {}});
  return *this;
}

NoteDirectory& NoteDirectory::Long(uint16_t Tag, uint32_t Value) {
  entries_.push_back({Tag, kNoteLong, 1, U32(Value), {}});
  return *this;
}

NoteDirectory& NoteDirectory::Bytes(uint16_t Tag, uint16_t Type, const std::vector<uint8_t>& Value) {
  // Bytes per element, indexed by TIFF type; types from 14 up count as single bytes. Sixteen bytes
  // of type 5 give a count of 2. The value is stored as given, so the caller must already have put
  // it in the directory's byte order.
  static constexpr uint32_t kSizes[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  entries_.push_back({Tag, Type, uint32_t(Value.size() / kSizes[Type < 14 ? Type : 0]), Value, {}});
  return *this;
}

NoteDirectory& NoteDirectory::Held(uint16_t Tag, const NoteDirectory& Directory) {
  // The size can be taken before the position is known, because position and origin change the
  // offsets written but not the length.
  entries_.push_back({Tag, kNoteUndefined, uint32_t(Directory.Size()), {}, {Directory}});
  return *this;
}

NoteDirectory& NoteDirectory::Pointer(uint16_t Tag, uint16_t Type, const NoteDirectory& Directory) {
  pointers_.push_back({Tag, Type, {Directory}});
  return *this;
}

NoteDirectory& NoteDirectory::Data(uint16_t StartTag, uint16_t LengthTag, const std::vector<uint8_t>& Bytes) {
  data_.push_back({StartTag, LengthTag, Bytes});
  return *this;
}

// Reserves the table first, appends what does not fit in it, and fills in the table last, when
// every offset is known. The entries come out sorted by tag, while the outlying bytes keep the
// order values, pointers, data.
std::vector<uint8_t> NoteDirectory::Lay(size_t At, int64_t Origin) const {
  struct Slot {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> field;
  };
  const size_t slots = entries_.size() + pointers_.size() + 2 * data_.size();
  // The last 4 bytes stay zero, meaning no next directory. Two entries take 2 + 24 + 4 = 30 bytes,
  // so with At 100 and Origin 10 the first outlying value gets offset 120.
  std::vector<uint8_t> out(2 + 12 * slots + 4, 0);
  // Reads the current end of out, so it must be called before the bytes it describes are appended.
  const auto offset = [&]() { return U32(uint32_t(int64_t(At + out.size()) - Origin)); };

  std::vector<Slot> laid;
  std::vector<const Entry*> values;
  for (const Entry& e : entries_) values.push_back(&e);
  std::stable_sort(values.begin(), values.end(), [](const Entry* a, const Entry* b) { return a->tag < b->tag; });
  for (const Entry* e : values) {
    // A held directory always goes outside, as even an empty one takes 6 bytes.
    if (e->held.empty() && e->value.size() <= 4) {
      std::vector<uint8_t> field = e->value;
      // Short values stand at the front of the field in either byte order, with zeros behind them.
      field.resize(4, 0);
      laid.push_back({e->tag, e->type, e->count, field});
      continue;
    }
    laid.push_back({e->tag, e->type, e->count, offset()});
    Append(out, e->held.empty() ? e->value : e->held.front().Lay(At + out.size(), Origin));
    Pad(out);
  }
  for (const Pointed& p : pointers_) {
    laid.push_back({p.tag, p.type, 1, offset()});
    Append(out, p.directory.front().Lay(At + out.size(), Origin));
    Pad(out);
  }
  for (const Block& d : data_) {
    laid.push_back({d.start, kNoteLong, 1, offset()});
    laid.push_back({d.length, kNoteLong, 1, U32(uint32_t(d.bytes.size()))});
    Append(out, d.bytes);
    Pad(out);
  }

  // Pointers and data were added after the values, so a second sort is needed to merge their tags.
  // Being stable, it keeps entries with equal tags in the order they were laid.
  std::stable_sort(laid.begin(), laid.end(), [](const Slot& a, const Slot& b) { return a.tag < b.tag; });
  const std::vector<uint8_t> count = U16(uint16_t(laid.size()));
  std::copy(count.begin(), count.end(), out.begin());
  for (size_t i = 0; i < laid.size(); ++i) {
    std::vector<uint8_t> e = U16(laid[i].tag);
    Append(e, U16(laid[i].type));
    Append(e, U32(laid[i].count));
    Append(e, laid[i].field);
    std::copy(e.begin(), e.end(), out.begin() + std::ptrdiff_t(2 + 12 * i));
  }
  return out;
}

std::vector<uint8_t> NoteTrailer(bool BigEndian, uint32_t Place) {
  std::vector<uint8_t> b{uint8_t(BigEndian ? 'M' : 'I'), uint8_t(BigEndian ? 'M' : 'I')};
  if (BigEndian) Append(b, {0, 42, uint8_t(Place >> 24), uint8_t(Place >> 16), uint8_t(Place >> 8), uint8_t(Place)});
  else Append(b, {42, 0, uint8_t(Place), uint8_t(Place >> 8), uint8_t(Place >> 16), uint8_t(Place >> 24)});
  return b;
}

}  // namespace bwtest
