/*
 * Removes pages by building a new TIFF in memory from the pages that stay. RebuildTiffWithoutPages
 * follows the directory chain, passes over the dropped pages and lets TTiffRebuilder append each
 * kept page to its buffer, then links it from the page kept before it. What a directory points at
 * is appended ahead of the directory itself, so the new positions are known when its table is
 * written. The stream and file versions touch their target only once the rebuild has succeeded.
 */
#include "codecs/photo/tiff/tiff_delete.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "codecs/photo/tiff/tiff.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/metadata/tiff_directory.h"
#include "codecs/photo/tiff/tiff_raw_entry.h"
#include "codecs/photo/tiff/tiff_walk_guard.h"
#include "platform/core/atomic_file.h"

namespace {

// These tags hold file positions, or the byte counts that go with them. Other values are copied
// byte for byte, so another tag that holds positions would need a place here and in the switch of
// CopyDirectory.
enum : Word {
  kStripOffsets = 273, kStripByteCounts = 279, kTileOffsets = 324, kTileByteCounts = 325,
  kSubIFDs = 330, kJpegInterchange = 513, kJpegInterchangeLength = 514,
  kExifIFD = 34665, kGpsIFD = 34853, kInteropIFD = 40965,
};

class TTiffRebuilder {
 public:
  TTiffRebuilder(TStream& in, bool intel) : in_(in), intel_(intel), size_(in.Size()) {}

  std::vector<Byte> out;

  // Copies the directory at offset with everything it points at; answers its new
  // position, or 0 when it cannot be copied.
  Cardinal CopyDirectory(Cardinal offset, int depth, Cardinal* next = nullptr) {
    // A directory shared by two pointers is copied once; one that leads back to itself
    // is a loop and is not copied at all.
    if (depth > 0) {
      // Main pages (depth 0) skip this lookup: each needs its own copy, whose link slot is patched
      // later, and an early return would leave next unset.
      const auto done = copied_.find(offset);
      if (done != copied_.end()) return done->second;
    }
    const TTiffWalkGuard visit(path_, offset, depth);
    if (!visit.Entered()) return 0;
    Byte count_bytes[2];
    if (!ReadAt(offset, count_bytes, 2)) return 0;
    const Word count = Get16(count_bytes);
    // The table and the 4-byte link after it are read together: 10 entries make 124 bytes, with
    // the link at byte 120.
    std::vector<Byte> raw(size_t(count) * 12 + 4);
    if (!ReadAt(Int64(offset) + 2, raw.data(), Int64(raw.size()))) return 0;
    std::vector<TTiffRawEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
      const Byte* p = &raw[i * 12];
      entries[i] = TTiffRawEntry{Get16(p), Get16(p + 2), Get32(p + 4), {p[8], p[9], p[10], p[11]}};
    }
    // Handed out for main pages only; a link that follows a subdirectory is not followed.
    if (next) *next = Get32(&raw[size_t(count) * 12]);

    std::vector<TTiffRawEntry> kept;
    for (const TTiffRawEntry& e : entries) {
      // Changes go into a copy because CopyBlocks and CopyInterchange look up partner tags in
      // entries, which must keep the old values.
      TTiffRawEntry copy = e;
      switch (e.tag) {
        case kStripOffsets: case kTileOffsets:
          // Pixel data that cannot be copied give up the whole directory. For a main page that
          // ends the rebuild; for a subdirectory only the pointer to it is lost.
          if (!CopyBlocks(entries, copy, e.tag == kStripOffsets ? kStripByteCounts : kTileByteCounts)) return 0;
          break;
        case kSubIFDs: case kExifIFD: case kGpsIFD: case kInteropIFD:
          // A directory that cannot be copied (a loop, damage) is left out with its pointer.
          if (!CopySubDirectories(copy, depth)) continue;
          break;
        case kJpegInterchange: CopyInterchange(entries, copy); break;
        default: CopyValue(copy); break;
      }
      kept.push_back(copy);
    }
    const Cardinal at = WriteDirectory(kept);
    copied_[offset] = at;
    return at;
  }

 private:
  // True only when the range lies inside the input and was read in full; on false, dest may be
  // partly filled.
  bool ReadAt(Int64 pos, void* dest, Int64 count) {
    return pos >= 0 && count >= 0 && pos + count <= size_ && in_.Seek(pos, soBeginning) == pos &&
           in_.Read(dest, count) == count;
  }
  Word Get16(const Byte* p) const { return tiff_bytes::Get16(p, intel_); }
  Cardinal Get32(const Byte* p) const { return tiff_bytes::Get32(p, intel_); }
  static Int64 ValueSize(const TTiffRawEntry& e) { return Int64(TiffTagTypeSize(e.type)) * e.count; }

  // TIFF wants directories and out-of-line values to begin at even positions.
  void Align() {
    if (out.size() & 1) out.push_back(0);
  }
  Cardinal Here() const { return Cardinal(out.size()); }
  // Appends count bytes of the input at pos; what the input does not hold reads as zeros.
  void AppendInput(Int64 pos, Int64 count) {
    const size_t at = out.size();
    out.resize(at + size_t(count), 0);
    // With an input of 100 bytes, pos 90 and count 20 copy 10 bytes and leave 10 zeros. A position
    // past the end, or a negative one, reads nothing and still takes up count bytes.
    const Int64 from = std::clamp<Int64>(pos, 0, size_);
    const Int64 n = std::clamp<Int64>(std::min(pos + count, size_) - from, 0, count);
    if (n > 0 && pos >= 0) ReadAt(from, &out[at + size_t(from - pos)], n);
  }
  const TTiffRawEntry* Find(const std::vector<TTiffRawEntry>& entries, Word tag) const {
    for (const TTiffRawEntry& e : entries)
      if (e.tag == tag) return &e;
    return nullptr;
  }
  // Element i of a SHORT or LONG value (inline or out of line); -1 when unreadable.
  Int64 Element(const TTiffRawEntry& e, Cardinal i) {
    // Any type but SHORT is read as four bytes, so callers check the type where it matters.
    const int size = e.type == ttShort ? 2 : 4;
    if (i >= e.count) return -1;
    // Values of up to 4 bytes sit in the entry itself: either two SHORTs, the second at byte 2, or
    // a single LONG.
    if (Int64(size) * e.count <= 4) return size == 2 ? Get16(e.value + 2 * i) : Get32(e.value);
    Byte b[4];
    if (!ReadAt(Int64(Get32(e.value)) + Int64(i) * size, b, size)) return -1;
    return size == 2 ? Get16(b) : Get32(b);
  }
  // Gives the entry a new list of values along with the matching type and count. Two SHORTs fit
  // into the entry; two LONGs take 8 bytes and are appended to out, with the entry holding their
  // position.
  void PutValue(TTiffRawEntry& e, const std::vector<Cardinal>& values, bool shorts) {
    std::vector<Byte> bytes(values.size() * (shorts ? 2 : 4));
    for (size_t i = 0; i < values.size(); ++i) {
      if (shorts) tiff_bytes::Put16(&bytes[2 * i], Word(values[i]), intel_);
      else tiff_bytes::Put32(&bytes[4 * i], values[i], intel_);
    }
    e.type = shorts ? ttShort : (e.type == ttLongOffset ? ttLongOffset : ttLong);
    e.count = Cardinal(values.size());
    std::fill(e.value, e.value + 4, 0);
    if (bytes.size() <= 4) {
      std::copy(bytes.begin(), bytes.end(), e.value);
    } else {
      Align();
      tiff_bytes::Put32(e.value, Here(), intel_);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
  }

  bool CopyBlocks(const std::vector<TTiffRawEntry>& entries, TTiffRawEntry& e, Word partner) {
    const TTiffRawEntry* counts = Find(entries, partner);
    if (!counts || counts->count < e.count || (e.type != ttShort && e.type != ttLong)) return false;
    std::vector<Cardinal> positions(e.count);
    for (Cardinal i = 0; i < e.count; ++i) {
      const Int64 offset = Element(e, i), length = Element(*counts, i);
      // A length beyond the input's size is refused before it can swell the output. A block that
      // merely runs past the end is accepted and padded with zeros.
      if (offset < 0 || length < 0 || length > size_) return false;
      positions[i] = Here();
      AppendInput(offset, length);
    }
    // Offsets of the new layout may not fit the SHORTs the old one used.
    const bool shorts = e.type == ttShort &&
                        std::all_of(positions.begin(), positions.end(), [](Cardinal p) { return p <= 0xFFFF; });
    // From position 8 on, strips of 30000 bytes land at 8, 30008 and 60008 and stay SHORT; a
    // fourth at 90008 turns the whole list into LONGs.
    PutValue(e, positions, shorts);
    return true;
  }

  // All or nothing: if one directory of the list fails, the entry is dropped, though the ones
  // already copied remain in out without a pointer from here.
  bool CopySubDirectories(TTiffRawEntry& e, int depth) {
    if (e.type != ttLong && e.type != ttLongOffset) return false;
    std::vector<Cardinal> positions;
    for (Cardinal i = 0; i < e.count; ++i) {
      const Int64 offset = Element(e, i);
      if (offset <= 0) return false;
      const Cardinal copied = CopyDirectory(Cardinal(offset), depth + 1);
      if (!copied) return false;
      positions.push_back(copied);
    }
    if (positions.empty()) return false;
    PutValue(e, positions, false);
    return true;
  }

  void CopyInterchange(const std::vector<TTiffRawEntry>& entries, TTiffRawEntry& e) {
    const TTiffRawEntry* length = Find(entries, kJpegInterchangeLength);
    const Int64 offset = Element(e, 0), n = length ? Element(*length, 0) : -1;
    // Without a readable length nothing is copied, yet the tag stays and points at the place
    // reached in out. The length tag itself passes through CopyValue unchanged.
    const Int64 size = n >= 0 && offset >= 0 ? std::min(n, size_) : 0;
    const Cardinal at = Here();
    AppendInput(offset, size);
    PutValue(e, {at}, false);
  }

  void CopyValue(TTiffRawEntry& e) {
    const Int64 size = ValueSize(e);
    // A value this small is inside the entry and already copied with it. Larger ones can move as
    // raw bytes because the new file keeps the byte order of the old.
    if (size <= 4) return;
    Align();
    const Cardinal at = Here();
    // A value the data do not hold keeps its room, zero-filled.
    AppendInput(Get32(e.value), std::min(size, size_));
    tiff_bytes::Put32(e.value, at, intel_);
  }

  Cardinal WriteDirectory(const std::vector<TTiffRawEntry>& entries) {
    Align();
    const Cardinal at = Here();
    // Two entries take 2 + 24 + 4 = 30 bytes. The directory ends the buffer, and
    // RebuildTiffWithoutPages relies on that to find the link in the last four bytes.
    out.resize(out.size() + 2 + entries.size() * 12 + 4, 0);
    PutTiffDirectoryTable(&out[at], entries, intel_);
    return at;
  }

  TStream& in_;
  bool intel_;
  Int64 size_;
  std::unordered_set<Cardinal> path_;
  // Old directory position to new one, so that directories shared between pages stay shared.
  std::unordered_map<Cardinal, Cardinal> copied_;
};

}  // namespace

std::optional<std::vector<Byte>> RebuildTiffWithoutPages(TStream& Stream, std::vector<Integer> Indexes,
                                                         Integer& Kept) {
  Kept = 0;
  // Sorted so that one cursor can move along with the page walk. Duplicates and negative indexes
  // are stepped over, and those past the last page never match.
  std::sort(Indexes.begin(), Indexes.end());
  Byte header[8];
  if (Stream.Seek(0, soBeginning) != 0 || Stream.Read(header, 8) != 8) return std::nullopt;
  bool intel;
  if (header[0] == 'I' && header[1] == 'I') intel = true;
  else if (header[0] == 'M' && header[1] == 'M') intel = false;
  else return std::nullopt;

  TTiffRebuilder r(Stream, intel);
  // Keeps the byte order mark and the two bytes after it, and zeroes the first link. If no page is
  // kept, these 8 bytes are the whole result.
  r.out.assign(header, header + 4);
  r.out.resize(8, 0);
  size_t pointer = 4;  // the slot that receives the next kept directory
  Cardinal offset = tiff_bytes::Get32(header + 4, intel);
  std::unordered_set<Cardinal> pages;
  size_t next_index = 0;
  // A position seen before ends the walk, so a chain that loops back does not run forever.
  for (Integer page = 0; offset != 0 && pages.insert(offset).second; ++page) {
    while (next_index < Indexes.size() && Indexes[next_index] < page) ++next_index;
    const bool drop = next_index < Indexes.size() && Indexes[next_index] == page;
    Cardinal next = 0;
    if (drop) {
      // Only the chain is read from a page that goes.
      Byte b[2], n[4];
      const Int64 size = Stream.Size();
      // An unreadable dropped page ends the chain and keeps what was copied so far, whereas a kept
      // page that fails gives up the whole rebuild.
      if (Int64(offset) + 2 > size || Stream.Seek(offset, soBeginning) != offset || Stream.Read(b, 2) != 2) break;
      const Int64 at = Int64(offset) + 2 + Int64(tiff_bytes::Get16(b, intel)) * 12;
      if (at + 4 > size || Stream.Seek(at, soBeginning) != at || Stream.Read(n, 4) != 4) break;
      next = tiff_bytes::Get32(n, intel);
    } else {
      const Cardinal copied = r.CopyDirectory(offset, 0, &next);
      if (!copied) return std::nullopt;
      // With page 1 of three dropped, the slot at the end of page 0's directory is still waiting
      // and receives the position of page 2.
      tiff_bytes::Put32(&r.out[pointer], copied, intel);
      pointer = r.out.size() - 4;
      ++Kept;
    }
    offset = next;
  }
  return std::move(r.out);
}

Integer DeleteTiffFrames(TStream& Stream, const std::vector<Integer>& Indexes) {
  Integer kept = 0;
  const std::optional<std::vector<Byte>> rebuilt = RebuildTiffWithoutPages(Stream, Indexes, kept);
  // An answer of 0 also follows when the list covers the whole chain, but then the stream has been
  // rewritten to a bare header.
  if (!rebuilt) return 0;
  Stream.SetPosition(0);
  Stream.WriteBuffer(rebuilt->data(), Int64(rebuilt->size()));
  // Cuts off the old tail when the rebuilt TIFF is shorter than what the stream held.
  Stream.SetSize(Int64(rebuilt->size()));
  return kept;
}

Integer DeleteTiffFrame(TStream& Stream, Integer Index) { return DeleteTiffFrames(Stream, {Index}); }

Integer DeleteTiffFileFrames(const std::string& FileName, const std::vector<Integer>& Indexes) {
  // The file is read into memory inside its own scope, so it is closed again before it gets
  // replaced.
  TMemoryStream data;
  {
    // Opened for writing like any in-place change, so a file we may not change raises.
    TPxWideFileStream file(FileName, fmOpenReadWrite);
    data.LoadFromStream(file);
  }
  Integer kept = 0;
  const std::optional<std::vector<Byte>> rebuilt = RebuildTiffWithoutPages(data, Indexes, kept);
  if (!rebuilt) return 0;
  if (!ReplaceFileAtomically(FileName, std::string(rebuilt->begin(), rebuilt->end()))) return 0;
  return kept;
}
