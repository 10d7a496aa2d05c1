#include "codecs/photo/exif/exif_layout.h"

#include <algorithm>
#include <set>

#include "codecs/photo/exif/exif_sound_directory.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/metadata/tiff_directory.h"

namespace {

using TKind = TExifDirectoryKind;

constexpr Int64 kHeaderSize = 8;

bool IsPointer(TKind kind, Word tag) {
  return (kind == TKind::Main && (tag == tagExifIFD || tag == tagGpsIFD)) ||
         (kind == TKind::Exif && tag == tagInteropIFD);
}

// Readers follow these wherever they stand, to whatever bytes they point at; only the
// pointers this reading follows are kept.
bool IsStrayPointer(TKind kind, Word tag) {
  return !IsPointer(kind, tag) &&
         (tag == tagExifIFD || tag == tagGpsIFD || tag == tagInteropIFD || tag == tagSubIFDs);
}

// One BYTE, SHORT or LONG.
std::optional<Cardinal> SmallNumber(const TExifBlockBytes& b, const TExifEntry& e) {
  if (e.Count != 1) return std::nullopt;
  switch (e.Type) {
    case ttByte: return e.Field[0];
    case ttShort: return tiff_bytes::Get16(e.Field, b.Intel());
    case ttLong: return b.FieldNumber(e);
    default: return std::nullopt;
  }
}

bool InRange(const std::optional<Cardinal>& v, Cardinal low, Cardinal high) { return v && *v >= low && *v <= high; }

// What an entry needs to be read on its own, wherever the others stand.
bool Readable(const TExifBlockBytes& b, TKind kind, const TExifEntry& e) {
  if (e.Count == 0 || (e.Tag == 0 && kind != TKind::Gps) || IsStrayPointer(kind, e.Tag)) return false;
  if (IsPointer(kind, e.Tag)) {
    if ((e.Type != ttLong && e.Type != ttLongOffset) || e.Count != 1) return false;
  } else if (e.Type < ttByte || e.Type > ttDouble) {
    return false;
  }
  if (TExifBlockBytes::ValueSize(e) > 4) {
    const auto range = b.ValueRange(e);
    if (!range || range->first < kHeaderSize) return false;
  }
  if (kind == TKind::Main || kind == TKind::Thumbnail) {
    if (e.Tag == tagOrientation) return InRange(SmallNumber(b, e), 1, 8);
    if (e.Tag == tagResolutionUnit) return InRange(SmallNumber(b, e), 1, 3);
    // A resolution below zero is none.
    if (e.Tag == tagXResolution || e.Tag == tagYResolution)
      return e.Type == ttByte || e.Type == ttShort || e.Type == ttLong || e.Type == ttRational;
  }
  return true;
}

class TLayoutReader {
 public:
  explicit TLayoutReader(const TExifBlockBytes& b) : b_(b) {}

  // The directory at Offset with the entries readable on their own; none when it cannot be
  // read, lies over the header or another directory, or (but for the main one) is no
  // directory at all (IsSoundExifDirectory) or holds nothing readable.
  std::optional<TExifDirectory> Read(Cardinal Offset, TKind kind) {
    std::optional<TExifDirectory> d = b_.ReadDirectory(Offset);
    const bool cut = !d;
    if (cut) d = b_.ReadDirectoryCut(Offset);
    if (!d) return std::nullopt;
    if (kind != TKind::Main) {
      std::vector<TExifEntryShape> shapes;
      for (const TExifEntry& e : d->Entries) shapes.push_back({e.Tag, e.Type, e.Count, b_.FieldNumber(e)});
      if (!IsSoundExifDirectory(kind, Offset, cut, shapes, Int64(b_.Bytes().size()))) return std::nullopt;
    }
    std::set<Word> tags;
    std::erase_if(d->Entries, [&](const TExifEntry& e) { return !Readable(b_, kind, e) || !tags.insert(e.Tag).second; });
    if (d->Entries.empty() && kind != TKind::Main) return std::nullopt;
    // Only the readable entries are written back, so only their place must stay clear.
    d->Room = Cardinal(d->Entries.size());
    const TExifSpan place = d->Place();
    if (std::any_of(places_.begin(), places_.end(), [&](const TExifSpan& p) { return p.Overlaps(place); })) return std::nullopt;
    places_.push_back(place);
    if (kind != TKind::Main && kind != TKind::Thumbnail) d->Next = 0;
    return d;
  }

  // The directory Parent's pointer Tag leads to; a pointer that leads nowhere is removed.
  std::optional<TExifDirectory> Follow(TExifDirectory& Parent, Word Tag, TKind kind) {
    const TExifEntry* e = Parent.Find(Tag);
    if (!e) return std::nullopt;
    std::optional<TExifDirectory> d = Read(b_.FieldNumber(*e), kind);
    if (!d) Remove(Parent, Tag);
    return d;
  }

  // Claims Entry's value, the maker note's: any other value that lies over part of it is
  // dropped, as the note may move or be left out where the other stays.
  void Reserve(const TExifEntry& Entry) {
    const auto range = b_.ValueRange(Entry);
    if (!range) return;
    const TExifSpan value{range->first, range->second};
    if (std::none_of(places_.begin(), places_.end(), [&](const TExifSpan& p) { return p.Overlaps(value); }))
      note_ = value;
  }

  // Drops the values that lie over the header, a directory or the maker note. Values that
  // lie over one another are kept, each as it reads (a camera writes rationals 4 bytes
  // apart): the writers copy each value out, or leave the bytes where they stand.
  void ClearValues(TExifDirectory& d, TKind kind) {
    std::erase_if(d.Entries, [&](const TExifEntry& e) {
      const auto range = b_.ValueRange(e);
      if (!range) return false;
      const TExifSpan value{range->first, range->second};
      if (std::any_of(places_.begin(), places_.end(), [&](const TExifSpan& s) { return s.Overlaps(value); }))
        return true;
      const bool note = kind == TKind::Exif && e.Tag == tagMakerNote;
      return !note && note_ && note_->Overlaps(value);
    });
  }

  static void Remove(TExifDirectory& d, Word Tag) {
    std::erase_if(d.Entries, [Tag](const TExifEntry& e) { return e.Tag == Tag; });
  }

 private:
  const TExifBlockBytes& b_;
  std::vector<TExifSpan> places_{{0, kHeaderSize}};
  std::optional<TExifSpan> note_;
};

}  // namespace

std::vector<TExifDirectory*> TExifLayout::All() {
  std::vector<TExifDirectory*> all;
  for (std::optional<TExifDirectory>* d : {&Main, &Exif, &Gps, &Interop, &Thumbnail})
    if (*d) all.push_back(&**d);
  return all;
}

std::vector<const TExifDirectory*> TExifLayout::All() const {
  std::vector<const TExifDirectory*> all;
  for (const std::optional<TExifDirectory>* d : {&Main, &Exif, &Gps, &Interop, &Thumbnail})
    if (*d) all.push_back(&**d);
  return all;
}

namespace {

constexpr Word kThumbnailPage = 0;

// Marks the entries whose values lie over another's, or share it. Each writer that copies
// values copies these one by one: together they may take no more bytes than the block
// holds (a camera's take a few dozen), and those past that are dropped, so that a damaged
// block whose thousands of entries lie over one large value costs no more than its size.
void MarkOverlapped(const TExifBlockBytes& Block, TExifLayout& Layout) {
  std::vector<std::pair<TExifSpan, TExifEntry*>> values;
  for (TExifDirectory* d : Layout.All())
    for (TExifEntry& e : d->Entries)
      if (const auto range = Block.ValueRange(e)) values.push_back({{range->first, range->second}, &e});
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first.First < b.first.First; });
  std::vector<TExifSpan> spans;
  for (const auto& [span, entry] : values) spans.push_back(span);
  const std::vector<bool> over = OverlappingSpans(spans);
  std::set<const TExifEntry*> dropped;
  Int64 copied = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!over[i]) continue;
    copied += values[i].first.End - values[i].first.First;
    if (copied > Int64(Block.Bytes().size())) dropped.insert(values[i].second);
    else values[i].second->Overlapped = true;
  }
  for (TExifDirectory* d : Layout.All())
    std::erase_if(d->Entries, [&](const TExifEntry& e) { return dropped.count(&e) > 0; });
}

// One reading, leaving out the directories that Refused names (by the pointer that leads to
// each, kThumbnailPage for the thumbnail page).
TExifLayout ReadOnce(const TExifBlockBytes& Block, const std::set<Word>& Refused) {
  TExifLayout l;
  TLayoutReader r(Block);
  l.Main = r.Read(Block.FirstDirectory(), TKind::Main);
  if (!l.Main) return l;
  const auto follow = [&](TExifDirectory& parent, Word tag, TKind kind) -> std::optional<TExifDirectory> {
    if (!Refused.count(tag)) return r.Follow(parent, tag, kind);
    TLayoutReader::Remove(parent, tag);
    return std::nullopt;
  };
  l.Exif = follow(*l.Main, tagExifIFD, TKind::Exif);
  if (l.Exif) l.Interop = follow(*l.Exif, tagInteropIFD, TKind::Interop);
  l.Gps = follow(*l.Main, tagGpsIFD, TKind::Gps);
  if (l.Main->Next && !Refused.count(kThumbnailPage)) l.Thumbnail = r.Read(l.Main->Next, TKind::Thumbnail);
  if (!l.Thumbnail) l.Main->Next = 0;
  // A maker note is the camera's whole record, kilobytes that no other tag holds: a damaged
  // offset that points into it loses its own value, not the note.
  if (l.Exif)
    if (const TExifEntry* note = l.Exif->Find(tagMakerNote)) r.Reserve(*note);
  const std::pair<std::optional<TExifDirectory>*, TKind> kinds[] = {
      {&l.Main, TKind::Main}, {&l.Exif, TKind::Exif}, {&l.Gps, TKind::Gps},
      {&l.Interop, TKind::Interop}, {&l.Thumbnail, TKind::Thumbnail}};
  for (const auto& [d, kind] : kinds)
    if (*d) r.ClearValues(**d, kind);
  MarkOverlapped(Block, l);
  return l;
}

}  // namespace

TExifLayout ReadExifLayout(const TExifBlockBytes& Block) {
  // A directory whose values all lay over others' places has nothing to keep; read again
  // without it, so that its place does not cost the others their values.
  std::set<Word> refused;
  for (;;) {
    TExifLayout l = ReadOnce(Block, refused);
    const size_t before = refused.size();
    if (l.Exif && l.Exif->Entries.empty()) refused.insert(tagExifIFD);
    if (l.Interop && l.Interop->Entries.empty()) refused.insert(tagInteropIFD);
    if (l.Gps && l.Gps->Entries.empty()) refused.insert(tagGpsIFD);
    if (l.Thumbnail && l.Thumbnail->Entries.empty()) refused.insert(kThumbnailPage);
    if (refused.size() == before) return l;
  }
}
