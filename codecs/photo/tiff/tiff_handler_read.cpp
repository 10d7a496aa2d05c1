#include <algorithm>
#include <cstring>
#include <unordered_set>

#include <unistd.h>

#include "imagebase/metadata/tiff_byte_order.h"
#include "codecs/photo/tiff/tiff_handler.h"
#include "codecs/photo/tiff/tiff_handler_layout.h"
#include "codecs/photo/tiff/tiff_walk_guard.h"

using namespace tiff_handler;

namespace {

// Reads every page of a TIFF. What the data hold at most is read once: values and blocks
// shared by several entries may be copied a few times, but never beyond a budget tied to
// the size of the data, so damaged offsets cannot make the editor grow without end.
class TPageReader {
 public:
  TPageReader(TStream& s, bool intel, Word version)
      : s_(s), intel_(intel), version_(version), size_(s.Size()), budget_(2 * size_ + (1 << 20)) {}

  // The chain of pages from offset, one after another; loops end it.
  void ReadChain(Cardinal offset, std::vector<TPxTIFFDirectory>& pages) {
    std::unordered_set<Cardinal> seen;
    while (offset != 0 && Int64(offset) < size_ && seen.insert(offset).second) {
      TPxTIFFDirectory page;
      Cardinal next = 0;
      if (!ReadDirectory(offset, page, 0, &next)) break;
      FinishPage(page);
      pages.push_back(std::move(page));
      if (next == offset) break;
      offset = next;
    }
  }

 private:
  bool ReadAt(Int64 pos, void* dest, Int64 count) {
    return pos >= 0 && count >= 0 && pos <= size_ && count <= size_ - pos && s_.Seek(pos, soBeginning) == pos &&
           s_.Read(dest, count) == count;
  }
  Word Get16(const Byte* p) const { return tiff_bytes::Get16(p, intel_); }
  Cardinal Get32(const Byte* p) const { return tiff_bytes::Get32(p, intel_); }
  bool Spend(Int64 bytes) {
    if (bytes > budget_) return false;
    budget_ -= bytes;
    return true;
  }

  bool ReadDirectory(Cardinal offset, TPxTIFFDirectory& dir, int depth, Cardinal* next) {
    const TTiffWalkGuard visit(path_, offset, depth);
    if (!visit.Entered()) return false;
    Byte count_bytes[2];
    if (!ReadAt(offset, count_bytes, 2)) return false;
    const Word count = Get16(count_bytes);
    for (Word i = 0; i < count; ++i) {
      Byte raw[12];
      if (!ReadAt(Int64(offset) + 2 + 12 * Int64(i), raw, 12)) return true;
      TPxTIFFEntry e;
      e.Tag = Get16(raw);
      e.Type = Get16(raw + 2);
      e.Count = Get32(raw + 4);
      std::memcpy(e.Value, raw + 8, 4);
      const Integer type_size = TypeSize(e.Type);
      if (type_size == 0) continue;  // no size is known for the type: nothing can be kept
      const Int64 size = Int64(type_size) * e.Count;
      if (size > 4) {
        // A value the data cannot hold ends the directory.
        if (size >= size_ || !Spend(size)) break;
        e.Data.resize(size_t(size));
        if (!ReadAt(Get32(e.Value), e.Data.data(), size)) break;
      }
      if (IsSubDirectoryTag(e.Tag) && size == 4 && (e.Type == ttLong || e.Type == ttLongOffset)) {
        // A sub-directory that cannot be read (a loop, damage) is left out.
        if (!ReadDirectory(Get32(e.Value), e.SubDirectory, depth + 1, nullptr)) continue;
        std::stable_sort(e.SubDirectory.begin(), e.SubDirectory.end(),
                         [](const TPxTIFFEntry& a, const TPxTIFFEntry& b) { return a.Tag < b.Tag; });
        e.IsSubDirectory = true;
      }
      dir.push_back(std::move(e));
    }
    if (next) {
      Byte b[4];
      *next = ReadAt(Int64(offset) + 2 + 12 * Int64(count), b, 4) ? Get32(b) : 0;
    }
    return true;
  }

  // Element i of a SHORT or LONG value, or -1.
  Int64 Element(const TPxTIFFEntry& e, Cardinal i) const {
    if (i >= e.Count || (e.Type != ttShort && e.Type != ttLong && e.Type != ttLongOffset)) return -1;
    const Byte* p = e.Data.empty() ? e.Value : e.Data.data();
    return e.Type == ttShort ? Get16(p + 2 * i) : Get32(p + 4 * i);
  }

  void FinishPage(TPxTIFFDirectory& page) {
    auto find = [&page](Word tag) -> TPxTIFFEntry* {
      for (TPxTIFFEntry& e : page)
        if (e.Tag == tag) return &e;
      return nullptr;
    };
    for (TPxTIFFEntry& e : page) {
      const Word partner = OffsetPartner(e.Tag, version_);
      if (!partner) continue;
      const TPxTIFFEntry* counts = find(partner);
      std::vector<std::vector<Byte>> blocks(e.Count);
      for (Cardinal i = 0; i < e.Count; ++i) {
        const Int64 offset = Element(e, i);
        const Int64 wanted = counts ? Element(*counts, i) : 0;
        if (offset < 0 || wanted <= 0 || offset >= size_) continue;
        const Int64 n = std::min(wanted, size_ - offset);
        if (!Spend(n)) continue;
        blocks[i].resize(size_t(n));
        if (!ReadAt(offset, blocks[i].data(), n)) blocks[i].clear();
      }
      e.Blocks = std::move(blocks);
      e.Type = ttLong;
      e.Data.clear();
      std::memset(e.Value, 0, 4);
    }
    // An old-style JPEG page is kept as its interchange stream; the strip and table tags
    // that point into it are made again when the page is written.
    const TPxTIFFEntry* compression = find(259);
    if (compression && Element(*compression, 0) == 6 && find(273) && find(513)) {
      page.erase(std::remove_if(page.begin(), page.end(),
                                [](const TPxTIFFEntry& e) { return e.Tag == 273 || (e.Tag >= 519 && e.Tag <= 521); }),
                 page.end());
    }
    std::stable_sort(page.begin(), page.end(), [](const TPxTIFFEntry& a, const TPxTIFFEntry& b) { return a.Tag < b.Tag; });
  }

  TStream& s_;
  bool intel_;
  Word version_;
  Int64 size_;
  Int64 budget_;
  std::unordered_set<Cardinal> path_;
};

}  // namespace

TPxTIFFHandler::TPxTIFFHandler(const std::string& FileName) { ReadFile(FileName); }
TPxTIFFHandler::TPxTIFFHandler(TStream& Stream) { ReadStream(Stream); }

Boolean TPxTIFFHandler::ReadFile(const std::string& FileName) {
  FreeData();
  return InsertTIFFFile(FileName, 0);
}

Boolean TPxTIFFHandler::ReadStream(TStream& Stream) {
  FreeData();
  return InsertTIFFStream(Stream, 0);
}

Boolean TPxTIFFHandler::InsertTIFFFile(const std::string& FileName, Integer pageIndex) {
  if (::access(FileName.c_str(), F_OK) != 0) return false;
  TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return InsertTIFFStream(file, pageIndex);
}

Boolean TPxTIFFHandler::InsertTIFFStream(TStream& Stream, Integer pageIndex) {
  Byte header[8];
  if (Stream.Read(header, 8) != 8) return false;
  bool big;
  if (header[0] == 'I' && header[1] == 'I') big = false;
  else if (header[0] == 'M' && header[1] == 'M') big = true;
  else return false;
  // Pages of the other byte order cannot join: their strips hold numbers in that order.
  if (!fPages.empty() && big != fBigEndian) return false;
  fBigEndian = big;
  fVersion = tiff_bytes::Get16(header + 2, !big);
  std::vector<TPxTIFFDirectory> pages;
  TPageReader reader(Stream, !big, fVersion);
  reader.ReadChain(tiff_bytes::Get32(header + 4, !big), pages);
  const Integer at = std::clamp<Integer>(pageIndex, 0, GetPagesCount());
  fPages.insert(fPages.begin() + at, std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
  return true;
}
