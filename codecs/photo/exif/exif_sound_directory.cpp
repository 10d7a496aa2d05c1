/*
 * Judges whether entries read at a pointer's target form a real directory, and strips the
 * unreadable ones from a directory that passes. KeepSoundLinkedDirectory first rejects a directory
 * overlapping one already read, then hands plain entry shapes to IsSoundExifDirectory, which
 * weighs good entries against bad. IsReadableExifEntry serves both the vote and the final
 * stripping. Env changes only when the answer is True.
 */
#include "codecs/photo/exif/exif_sound_directory.h"

#include <algorithm>

#include "codecs/photo/tiff/tiff_tags.h"

namespace {

constexpr Int64 kHeaderSize = 8;
constexpr Int64 kEntrySize = 12;

bool Holds(TExifDirectoryKind Kind, Word Tag) {
  switch (Kind) {
    case TExifDirectoryKind::Gps: return Tag <= 31;
    case TExifDirectoryKind::Interop: return Tag == 1 || Tag == 2 || (Tag >= 0x1000 && Tag <= 0x1002);
    case TExifDirectoryKind::Exif: return Tag != 0 && !IsTiffPageTag(Tag);
    default: return Tag != 0;
  }
}

// Bytes a directory of Entries entries takes: its count, the entries and the next offset.
Int64 DirectorySize(size_t Entries) { return 2 + kEntrySize * Int64(Entries) + 4; }

}  // namespace

bool IsReadableExifEntry(const TExifEntryShape& Entry, Int64 Size) {
  if (Entry.Type < ttByte || Entry.Type > ttLongOffset || Entry.Count == 0) return false;
  // The product is taken in 64 bits, as a damaged Count near 4294967295 would wrap in 32. Three
  // SHORTs take 6 bytes, so with Field 8 they need a Size of at least 14.
  const Int64 bytes = Int64(TiffTagTypeSize(Entry.Type)) * Int64(Entry.Count);
  return bytes <= 4 || (Int64(Entry.Field) >= kHeaderSize && Int64(Entry.Field) + bytes <= Size);
}

bool IsSoundExifDirectory(TExifDirectoryKind Kind, Cardinal Offset, bool Cut,
                          const std::vector<TExifEntryShape>& Entries, Int64 Size) {
  size_t counted = Entries.size();
  if (Cut) {
    counted = 0;
    // With Offset 8 and Size 40, two entries end at 8 + 30 = 38 and count; a third would end at 50
    // and does not.
    while (counted < Entries.size() && Int64(Offset) + DirectorySize(counted + 1) <= Size &&
           (counted == 0 || Entries[counted].Tag > Entries[counted - 1].Tag))
      ++counted;
  }
  if (counted == 0) return false;
  size_t good = 0;
  bool first_good = false;
  for (size_t i = 0; i < counted; ++i) {
    const TExifEntryShape& e = Entries[i];
    const bool ok = IsReadableExifEntry(e, Size) && Holds(Kind, e.Tag) && (!Cut || i == 0 || e.Tag > Entries[i - 1].Tag);
    if (ok) ++good;
    if (i == 0) first_good = ok;
  }
  const size_t bad = counted - good;
  // Of four entries with two good, the directory passes only when entry 0 is one of them.
  return good > bad || (good == bad && first_good);
}

bool KeepSoundLinkedDirectory(TExifDirectoryKind Kind, TTIFFEnv& Env, const std::vector<const TTIFFEnv*>& Read) {
  if (!Env.Stream || Env.IFD.empty()) return false;
  // Offsets count from the environment's base; places are compared where they stand.
  const auto place_of = [](const TTIFFEnv& e) {
    const Int64 first = e.StreamBase + Int64(e.Offset);
    return std::make_pair(first, first + DirectorySize(e.IFD.size()));
  };
  const auto [first, end] = place_of(Env);
  for (const TTIFFEnv* r : Read) {
    if (!r || r == &Env || r->IFD.empty()) continue;
    const auto [r_first, r_end] = place_of(*r);
    // The ranges are half-open: three entries at 100 take 42 bytes, and a directory starting at
    // 142 touches them without overlapping.
    if (first < r_end && r_first < end) return false;
  }
  const Int64 size = Env.Stream->Size() - Env.StreamBase;
  Byte count[2];
  if (!Env.ReadAt(Env.Offset, count, 2)) return false;
  // The count is read again from the stream, because a cut directory's loaded entries can be fewer
  // than it states.
  const bool cut = Int64(Env.Offset) + DirectorySize(Env.Get16(count)) > size;
  std::vector<TExifEntryShape> shapes;
  shapes.reserve(Env.IFD.size());
  for (const TTIFFTAG& t : Env.IFD) shapes.push_back({t.IdTag, t.DataType, t.DataNum, t.DataPos});
  if (!IsSoundExifDirectory(Kind, Env.Offset, cut, shapes, size)) return false;
  // Stripping waits until after the verdict, since the unreadable entries must weigh in it.
  std::erase_if(Env.IFD, [&](const TTIFFTAG& t) {
    return !IsReadableExifEntry({t.IdTag, t.DataType, t.DataNum, t.DataPos}, size);
  });
  return true;
}
