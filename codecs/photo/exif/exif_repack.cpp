#include "codecs/photo/exif/exif_repack.h"

#include <algorithm>
#include <array>
#include <optional>

#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/exif/exif_layout.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/metadata/tiff_directory.h"

namespace {

// Offsets into the old layout a first directory may hold (strips, tiles, sub-pages, a
// thumbnail); what they point at does not come along.
constexpr Word kOldLayoutOffsets[] = {tagStripOffsets, tagStripByteCounts, tagTileOffsets,
                                       tagTileByteCounts, tagSubIFDs, tagJPEGInterchangeFormat,
                                       tagJPEGInterchangeFormatLength};

constexpr size_t kEntrySize = 12;
constexpr size_t kDirectoryFrame = 6;  // the entry count and the next-directory offset

enum TDirectory { dMain, dExif, dInterop, dGps, dCount };

// An entry to carry; its value is copied only when the block is written, so that a damaged
// block whose entries share one large value costs no more than its own size.
struct TKept {
  TExifEntry Entry;
  size_t Bytes = 0;  // what its value takes beyond the entry
  bool Dropped = false;
};

// Bytes a value takes beyond its entry: out-of-line values start at even offsets.
size_t ValueBytes(const TExifEntry& e) {
  const Int64 size = TExifBlockBytes::ValueSize(e);
  return size > 4 ? size_t(size + 1) & ~size_t(1) : 0;
}

bool Carried(TDirectory d, Word tag) {
  if (tag == tagExifIFD || tag == tagGpsIFD || tag == tagInteropIFD) return false;
  if (d == dExif && tag == tagMakerNote) return false;
  if (d == dMain && std::find(std::begin(kOldLayoutOffsets), std::end(kOldLayoutOffsets), tag) !=
                        std::end(kOldLayoutOffsets))
    return false;
  return true;
}

bool Kept(TDirectory d, const TExifEntry& e) {
  const Word tag = e.Tag;
  return d == dMain && e.Count == 1 &&
         (tag == tagOrientation || tag == tagXResolution || tag == tagYResolution || tag == tagResolutionUnit);
}

class TLayout {
 public:
  // Source holds only sound entries (ReadExifLayout), each tag once.
  void Take(TDirectory d, const TExifDirectory& source) {
    for (const TExifEntry& e : source.Entries) {
      if (!Carried(d, e.Tag)) continue;
      dirs_[d].push_back({e, ValueBytes(e)});
      ++entries_[d];
      values_[d] += dirs_[d].back().Bytes;
    }
  }

  bool Present(int d) const {
    if (d == dMain) return true;
    return entries_[size_t(d)] > 0 || (d == dExif && entries_[dInterop] > 0);
  }

  size_t Entries(int d) const {
    size_t n = entries_[size_t(d)];
    if (d == dMain) n += size_t(Present(dExif)) + size_t(Present(dGps));
    if (d == dExif) n += size_t(Present(dInterop));
    return n;
  }

  // The bytes the block will take: the header, then each directory with its values.
  size_t Size() const {
    size_t size = 8;
    for (int d = 0; d < dCount; ++d)
      if (Present(d)) size += kDirectoryFrame + kEntrySize * Entries(d) + values_[size_t(d)];
    return size;
  }

  // Drops the entries that take the most bytes until the block fits in Room.
  void FitInto(size_t Room) {
    struct TCandidate {
      int Directory;
      size_t Index, Bytes;
    };
    std::vector<TCandidate> candidates;
    for (int d = 0; d < dCount; ++d)
      for (size_t i = 0; i < dirs_[size_t(d)].size(); ++i)
        if (!Kept(TDirectory(d), dirs_[size_t(d)][i].Entry))
          candidates.push_back({d, i, kEntrySize + dirs_[size_t(d)][i].Bytes});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.Bytes > b.Bytes; });
    for (const TCandidate& c : candidates) {
      if (Size() <= Room) return;
      TKept& k = dirs_[size_t(c.Directory)][c.Index];
      k.Dropped = true;
      --entries_[size_t(c.Directory)];
      values_[size_t(c.Directory)] -= k.Bytes;
    }
  }

  // The block in Source's byte order, its values copied from Source.
  std::vector<Byte> Write(const TExifBlockBytes& Source) const {
    std::vector<Byte> header = Source.Intel() ? std::vector<Byte>{'I', 'I', 42, 0, 8, 0, 0, 0}
                                     : std::vector<Byte>{'M', 'M', 0, 42, 0, 0, 0, 8};
    TExifBlockBytes b;
    b.Open(std::move(header));
    // Each directory is placed before its values, the first at offset 8 as cameras have
    // it, and filled in once the directories it points at have their places.
    std::array<Cardinal, dCount> at{};
    std::array<std::vector<TExifEntry>, dCount> entries;
    for (int d : {dMain, dExif, dInterop, dGps}) {
      if (!Present(d)) continue;
      TExifDirectory place;
      place.Entries.resize(Entries(d));
      at[size_t(d)] = b.WriteDirectory(place, 0);
      for (const TKept& k : dirs_[size_t(d)])
        if (!k.Dropped)
          if (const std::optional<TExifValue> v = Source.Value(k.Entry))
            entries[size_t(d)].push_back(b.Store(k.Entry.Tag, *v));
    }
    const auto point = [&](int from, Word tag, int to) {
      if (Present(to)) entries[size_t(from)].push_back(b.Long(tag, at[size_t(to)]));
    };
    point(dExif, tagInteropIFD, dInterop);
    point(dMain, tagExifIFD, dExif);
    point(dMain, tagGpsIFD, dGps);
    for (int d = 0; d < dCount; ++d)
      if (Present(d)) b.WriteDirectory({at[size_t(d)], entries[size_t(d)], 0, Cardinal(Entries(d))}, 0);
    return b.Release();
  }

 private:
  std::array<std::vector<TKept>, dCount> dirs_;
  std::array<size_t, dCount> entries_{}, values_{};
};

}  // namespace

std::vector<Byte> RepackExifBlock(const std::vector<Byte>& Tiff, size_t Room) {
  TExifBlockBytes source;
  if (!source.Open(Tiff)) return {};
  const TExifLayout read = ReadExifLayout(source);
  if (!read.Main) return {};
  TLayout layout;
  layout.Take(dMain, *read.Main);
  if (read.Exif) layout.Take(dExif, *read.Exif);
  if (read.Interop) layout.Take(dInterop, *read.Interop);
  if (read.Gps) layout.Take(dGps, *read.Gps);
  layout.FitInto(Room);
  return layout.Write(source);
}
