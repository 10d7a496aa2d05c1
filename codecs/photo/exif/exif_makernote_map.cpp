#include "codecs/photo/exif/exif_makernote_map.h"

#include <algorithm>
#include <set>

#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/metadata/tiff_directory.h"

namespace {

constexpr size_t kEntrySize = 12;
// More entries than any maker writes: such a count is no directory.
constexpr Word kMostEntries = 1024;
// Deeper or more directories than any maker nests: the walk stops there, its work bounded
// whatever the bytes say.
constexpr int kDeepest = 4;
constexpr size_t kMostDirectories = 64;
// Entries read over all the tries of one reading: a note that asks for more is no
// camera's, and is not carried.
constexpr size_t kMostEntriesRead = size_t(1) << 20;
// A value of undefined bytes may hold a directory after a text of its own that names it.
constexpr size_t kLongestName = 32;

// The thumbnail pair of TIFF directories, as makers' preview directories have it.
constexpr TNoteOffsetPair kPreviewPair{0x0201, 0x0202};

struct TEntry {
  size_t At;
  Word Tag, Type;
  Cardinal Count;
  Int64 Size;
};

// The directory at At whose entries end before End; none when the bytes are no directory.
// Examined grows by the entries looked at.
std::optional<std::vector<TEntry>> ReadEntries(const std::vector<Byte>& note, size_t at, size_t end, bool intel,
                                               size_t& examined) {
  ++examined;
  if (end > note.size() || at + 2 > end) return std::nullopt;
  const Word count = tiff_bytes::Get16(&note[at], intel);
  if (count == 0 || count > kMostEntries || at + 2 + count * kEntrySize > end) return std::nullopt;
  std::vector<TEntry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    ++examined;
    const size_t e = at + 2 + i * kEntrySize;
    const Word type = tiff_bytes::Get16(&note[e + 2], intel);
    if (type < ttByte || type > ttLongOffset) return std::nullopt;
    const Cardinal n = tiff_bytes::Get32(&note[e + 4], intel);
    entries.push_back({e, tiff_bytes::Get16(&note[e], intel), type, n, Int64(TiffTagTypeSize(type)) * Int64(n)});
  }
  return entries;
}

// Whether Size bytes at At fall on the entries of a directory.
bool Overlaps(const std::vector<TEntry>& entries, Int64 at, Int64 size) {
  return at < Int64(entries.back().At + kEntrySize) && at + size > Int64(entries.front().At) - 2;
}

// Where a directory's bytes end, with the offset of the next one a reader looks for.
size_t DirectoryEnd(size_t at, size_t entries) { return at + 2 + entries * kEntrySize + 4; }

// Where a directory stands after a text that names it at the start of a value
// ("[Ricoh Camera Info]"): at the first even place past the text; none where the value
// starts otherwise.
std::optional<size_t> AfterName(const std::vector<Byte>& note, size_t at, size_t end) {
  size_t n = 0;
  while (n < kLongestName && at + n < end && note[at + n] >= 0x20 && note[at + n] < 0x7F) ++n;
  if (n < 2) return std::nullopt;
  return at + n + n % 2;
}

bool Contains(const std::span<const Word> tags, Word tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

}  // namespace

class TNoteWalk {
 public:
  TNoteWalk(const std::vector<Byte>& note, const TNoteReading& reading, const TNoteFamily& family, TMakerNoteMap& map)
      : note_(note), intel_(reading.Intel), entry_based_(reading.EntryBased), family_(family), map_(map) {}

  void Walk(const std::vector<TEntry>& entries, Int64 origin, bool moves, int depth, Word held_by) {
    const bool main = depth == 0;
    const auto tally = [&](bool inside) {
      if (!main) return;
      ++map_.offsets_;
      map_.inside_ += inside;
    };
    for (const TEntry& e : entries) {
      const Int64 at = Place(e, origin);
      if (e.Size > 4) {
        // A value read over its own directory's entries is not where this reading puts it.
        const bool inside = Inside(at, e.Size) && !Overlaps(entries, at, e.Size);
        tally(inside);
        if (e.Type == ttLongOffset || !inside) {
          // Pointers to several directories are more than any maker note holds.
          Empty(e);
          continue;
        }
        if (moves) Shift(e);
        if (e.Type == ttUndefined) HeldDirectory(e, size_t(at), origin, moves, depth);
      } else if (e.Count == 1 && (e.Type == ttLongOffset || (main && e.Type == ttLong && Contains(family_.Directories, e.Tag)))) {
        // A directory behind a pointer is carried as one only when all of it lies inside.
        std::optional<std::vector<TEntry>> sub;
        if (at >= 0 && at < Int64(note_.size()) && depth < kDeepest && Unvisited(size_t(at))) {
          sub = Entries(size_t(at), note_.size());
          if (sub && DirectoryEnd(size_t(at), sub->size()) > note_.size()) sub.reset();
        }
        tally(sub.has_value());
        if (!sub) {
          Empty(e);
          continue;
        }
        if (moves) Shift(e);
        visited_.insert(size_t(at));
        Walk(*sub, origin, moves, depth + 1, e.Tag);
      } else if (main && Contains(family_.LoneOffsets, e.Tag) && Field(e) != 0) {
        // Data at an offset of no stated length, counted from where the camera wrote its
        // file: nothing tells where it would stand after a move.
        Empty(e);
      }
    }
    if (main) Pairs(entries, family_.MainPairs, origin, moves, tally);
    if (!main && held_by != 0 && held_by == family_.Holder) Pairs(entries, family_.HolderPairs, origin, moves, tally);
    if (!main) Pairs(entries, std::span<const TNoteOffsetPair>(&kPreviewPair, 1), origin, moves, tally);
  }

  bool Unvisited(size_t at) const { return !visited_.count(at) && visited_.size() < kMostDirectories; }
  bool Exhausted() const { return read_ > kMostEntriesRead; }
  std::optional<std::vector<TEntry>> Entries(size_t at, size_t end) {
    if (Exhausted()) return std::nullopt;
    return ReadEntries(note_, at, end, intel_, read_);
  }
  void Visit(size_t at) { visited_.insert(at); }

 private:
  Cardinal Field(const TEntry& e) const { return tiff_bytes::Get32(&note_[e.At + 8], intel_); }
  // Where in the note the offset of entry E leads.
  Int64 Place(const TEntry& e, Int64 origin) const {
    return Int64(Field(e)) + origin + (entry_based_ ? Int64(e.At) : 0);
  }
  Cardinal Number(const TEntry& e) const {
    return e.Type == ttShort ? tiff_bytes::Get16(&note_[e.At + 8], intel_) : Field(e);
  }
  bool Inside(Int64 at, Int64 size) const { return at >= 0 && size >= 0 && at + size <= Int64(note_.size()); }
  void Shift(const TEntry& e) { map_.shifted_.push_back(e.At + 8); }
  void Empty(const TEntry& e) { map_.emptied_.push_back(e.At); }

  // A value of undefined bytes that holds a directory: makers list the tags of those they
  // write so; any other holds one only when all of that directory's values lie inside it.
  // Its offsets count as the note's do, or from the value's own start.
  void HeldDirectory(const TEntry& e, size_t at, Int64 origin, bool moves, int depth) {
    const bool listed = depth == 0 && Contains(family_.Directories, e.Tag);
    const size_t end = at + size_t(e.Size);
    std::vector<size_t> starts{at};
    if (const std::optional<size_t> named = AfterName(note_, at, end)) starts.push_back(*named);
    for (const size_t start : starts) {
      if (depth + 1 > kDeepest || !Unvisited(start)) break;
      const std::optional<std::vector<TEntry>> sub = Entries(start, end);
      if (!sub || DirectoryEnd(start, sub->size()) > end) continue;
      for (const Int64 own : {origin, Int64(at), Int64(start)}) {
        size_t values = 0, inside = 0;
        for (const TEntry& s : *sub) {
          if (s.Size <= 4) continue;
          const Int64 v = Place(s, own);
          ++values;
          inside += v >= Int64(at) && v + s.Size <= Int64(end) && !Overlaps(*sub, v, s.Size);
        }
        if (inside == values && (values > 0 || listed)) {
          Visit(start);
          Walk(*sub, own, moves && own == origin, depth + 1, e.Tag);
          return;
        }
      }
    }
    // A directory the maker says is there, whose offsets cannot be found, would be broken
    // by a move: it keeps no value.
    if (listed && moves) Empty(e);
  }

  template <typename Tally>
  void Pairs(const std::vector<TEntry>& entries, std::span<const TNoteOffsetPair> pairs, Int64 origin, bool moves,
             const Tally& tally) {
    const auto find = [&](Word tag) -> const TEntry* {
      for (const TEntry& e : entries)
        if (e.Tag == tag && e.Count == 1 && (e.Type == ttLong || e.Type == ttShort)) return &e;
      return nullptr;
    };
    for (const TNoteOffsetPair& p : pairs) {
      const TEntry* start = find(p.Start);
      const TEntry* length = find(p.Length);
      if (!start || !length || start->Type != ttLong) continue;
      const bool inside = Inside(Place(*start, origin), Int64(Number(*length)));
      tally(inside);
      if (inside) {
        if (moves) Shift(*start);
      } else {
        Empty(*start);
        Empty(*length);
      }
    }
  }

  const std::vector<Byte>& note_;
  bool intel_, entry_based_;
  const TNoteFamily& family_;
  TMakerNoteMap& map_;
  std::set<size_t> visited_;
  size_t read_ = 0;
};

std::optional<TMakerNoteMap> TMakerNoteMap::Read(const std::vector<Byte>& Note, const TNoteReading& Reading,
                                                 const TNoteFamily& Family) {
  TMakerNoteMap map;
  map.intel_ = Reading.Intel;
  TNoteWalk walk(Note, Reading, Family, map);
  const std::optional<std::vector<TEntry>> entries = walk.Entries(Reading.Directory, Note.size());
  if (!entries) return std::nullopt;
  walk.Visit(Reading.Directory);
  walk.Walk(*entries, Reading.Origin, Reading.Moves, 0, 0);
  if (walk.Exhausted()) return std::nullopt;
  return map;
}

std::vector<Byte> TMakerNoteMap::Moved(std::vector<Byte> Note, Cardinal Delta) const {
  std::vector<size_t> shifted = shifted_;
  std::sort(shifted.begin(), shifted.end());
  shifted.erase(std::unique(shifted.begin(), shifted.end()), shifted.end());
  for (const size_t at : shifted)
    tiff_bytes::Put32(&Note[at], tiff_bytes::Get32(&Note[at], intel_) + Delta, intel_);
  for (const size_t at : emptied_) tiff_bytes::Put32(&Note[at + 4], 0, intel_);
  return Note;
}
