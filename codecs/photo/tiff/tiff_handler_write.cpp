/*
 * Writes the pages held in memory as a TIFF stream, or the value of one tag as a file. A directory
 * is written twice: first as zero bytes that reserve its table, then, once its data follow and
 * their positions are known, with the real entries. WriteStream emits the header, has a
 * TPageWriter write each page and then patches the links between directories, so its stream must
 * allow reading and seeking as well as writing. Nested directories go through the same routine by
 * recursion.
 */
#include <algorithm>
#include <cstring>

#include "imagebase/metadata/tiff_byte_order.h"
#include "codecs/photo/tiff/tiff_handler.h"
#include "codecs/photo/tiff/tiff_handler_layout.h"
#include "codecs/photo/tiff/tiff_raw_entry.h"
#include "platform/core/atomic_file.h"

using namespace tiff_handler;

namespace {

bool ByTag(const TPxTIFFEntry& a, const TPxTIFFEntry& b) { return a.Tag < b.Tag; }

// Writes directories with their data after them; every offset is a position in the stream.
class TPageWriter {
 public:
  TPageWriter(TStream& s, bool intel, Word version) : s_(s), intel_(intel), version_(version) {}

  // Writes the directory at the stream's position and its data after it; answers the
  // position after the data.
  Int64 WriteDirectory(const TPxTIFFDirectory& source) {
    TPxTIFFDirectory dir = source;
    // TIFF wants ascending tags; the stable sort keeps entries that share a tag in their given
    // order.
    std::stable_sort(dir.begin(), dir.end(), ByTag);
    bool strips_from_interchange =
        std::any_of(dir.begin(), dir.end(), [](const TPxTIFFEntry& e) { return e.Tag == 513; }) &&
        std::none_of(dir.begin(), dir.end(), [](const TPxTIFFEntry& e) { return e.Tag == 273; });
    const Int64 at = s_.Position();
    const size_t n = dir.size() + (strips_from_interchange ? 1 : 0);
    // Two bytes of entry count, twelve per entry and four for the link to the next directory: ten
    // entries take 126 bytes. The data start right behind, so the table cannot grow later and n
    // already includes the added strip entry.
    std::vector<Byte> table(2 + 12 * n + 4, 0);
    s_.WriteBuffer(table.data(), Int64(table.size()));

    std::vector<TTiffRawEntry> written;
    for (const TPxTIFFEntry& e : dir) {
      TTiffRawEntry o{e.Tag, e.Type, e.Count, {}};
      std::memcpy(o.value, e.Value, 4);
      if (OffsetPartner(e.Tag, version_)) {
        std::vector<Cardinal> positions;
        for (const std::vector<Byte>& block : e.Blocks) {
          positions.push_back(Cardinal(s_.Position()));
          if (!block.empty()) s_.WriteBuffer(block.data(), Int64(block.size()));
        }
        // One offset per counted value: missing blocks repeat the last position and surplus ones
        // are dropped. Count 3 with blocks at 100 and 200 gives 100, 200, 200.
        positions.resize(e.Count, positions.empty() ? 0 : positions.back());
        o.type = ttLong;
        PutLongs(positions, o.value);
        if (e.Tag == 513 && strips_from_interchange) {
          strips_from_interchange = false;  // one StripOffsets, however many streams
          // The scan inside the interchange stream is the strip readers look for.
          const std::vector<Byte> none;
          const std::vector<Byte>& jpeg = e.Blocks.empty() ? none : e.Blocks[0];
          size_t scan = 0;
          for (size_t i = 0; i + 1 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
              // The first FF DA pair wins: with the stream at 1000 and the pair at index 600, the
              // strip offset is 1600. Without a pair the strip starts where the stream does.
              scan = i;
              break;
            }
          TTiffRawEntry strips{273, ttLong, 1, {}};
          tiff_bytes::Put32(strips.value, Cardinal(positions.empty() ? 0 : positions[0] + scan), intel_);
          written.push_back(strips);
        }
      } else if (e.IsSubDirectory) {
        Align();
        tiff_bytes::Put32(o.value, Cardinal(s_.Position()), intel_);
        // The recursion returns with the stream behind the nested data, so the values of later
        // entries follow it.
        WriteDirectory(e.SubDirectory);
      } else if (Int64(TypeSize(e.Type)) * e.Count > 4) {
        Align();
        tiff_bytes::Put32(o.value, Cardinal(s_.Position()), intel_);
        s_.WriteBuffer(e.Data.data(), Int64(e.Data.size()));
      }
      written.push_back(o);
    }
    // Sorted again because the added 273 is appended only when 513 is reached, behind tags such as
    // 278.
    std::stable_sort(written.begin(), written.end(),
                     [](const TTiffRawEntry& a, const TTiffRawEntry& b) { return a.tag < b.tag; });
    const Int64 end = s_.Position();

    PutTiffDirectoryTable(table.data(), written, intel_);
    s_.Seek(at, soBeginning);
    s_.WriteBuffer(table.data(), Int64(table.size()));
    s_.Seek(end, soBeginning);
    return end;
  }

  // Evenness is judged by the position in the whole stream, not by the distance from the TIFF
  // header.
  void Align() {
    if (s_.Position() & 1) {
      const Byte zero = 0;
      s_.WriteBuffer(&zero, 1);
    }
  }

 private:
  // One LONG inline, more as an array written at an even position.
  void PutLongs(const std::vector<Cardinal>& values, Byte* value) {
    std::memset(value, 0, 4);
    if (values.size() == 1) {
      tiff_bytes::Put32(value, values[0], intel_);
      return;
    }
    if (values.empty()) return;
    std::vector<Byte> bytes(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i) tiff_bytes::Put32(&bytes[4 * i], values[i], intel_);
    Align();
    tiff_bytes::Put32(value, Cardinal(s_.Position()), intel_);
    s_.WriteBuffer(bytes.data(), Int64(bytes.size()));
  }

  TStream& s_;
  bool intel_;
  Word version_;
};

}  // namespace

void TPxTIFFHandler::WriteFile(const std::string& FileName, Integer page) {
  // The pages are held here, so the file they came from may be the one written.
  WriteFileReplacing(FileName, [&](TStream& file) { WriteStream(file, page); });
}

// Writes one page, or all of them when page is negative or past the last one. The TIFF may begin
// anywhere in the stream, yet its offsets count from the stream's position 0.
void TPxTIFFHandler::WriteStream(TStream& Stream, Integer page) {
  const bool intel = !fBigEndian;
  const Int64 start = Stream.Position();
  Byte header[8];
  tiff_bytes::Put16(header, intel ? 0x4949 : 0x4D4D, true);
  tiff_bytes::Put16(header + 2, fVersion, intel);
  // Provisional: the first pass of the loop replaces it with the aligned position, which is start
  // + 9 when start is odd. With no pages the zero stays.
  tiff_bytes::Put32(header + 4, fPages.empty() ? 0 : Cardinal(start + 8), intel);
  Stream.WriteBuffer(header, 8);

  std::vector<const TPxTIFFDirectory*> pages;
  if (page >= 0 && page < GetPagesCount()) pages.push_back(&fPages[size_t(page)]);
  else for (const TPxTIFFDirectory& p : fPages) pages.push_back(&p);

  TPageWriter writer(Stream, intel, fVersion);
  for (size_t i = 0; i < pages.size(); ++i) {
    writer.Align();
    const Int64 at = Stream.Position();
    if (i == 0) {
      Byte first[4];
      tiff_bytes::Put32(first, Cardinal(at), intel);
      Stream.Seek(start + 4, soBeginning);
      Stream.WriteBuffer(first, 4);
      Stream.Seek(at, soBeginning);
    }
    const Int64 end = writer.WriteDirectory(*pages[i]);
    // The next page starts where this one's data end.
    Byte next[4];
    // Must match where Align puts the next directory: data ending at 1001 link to 1002. The last
    // page gets 0, which ends the chain.
    tiff_bytes::Put32(next, i + 1 < pages.size() ? Cardinal(end + (end & 1)) : 0, intel);
    const Int64 count_at = at;
    Byte count[2];
    Stream.Seek(count_at, soBeginning);
    // The count is read back because WriteDirectory may have added an entry the page itself lacks.
    // Ten entries at position 8 put the link at 8 + 2 + 120 = 130.
    Stream.ReadBuffer(count, 2);
    Stream.Seek(count_at + 2 + 12 * Int64(tiff_bytes::Get16(count, intel)), soBeginning);
    Stream.WriteBuffer(next, 4);
    // Back behind the data, or the next page would overwrite this one.
    Stream.Seek(end, soBeginning);
  }
}

void TPxTIFFHandler::SaveTagToFile(Integer pageIndex, Integer tagIndex, const std::string& fileName) const {
  const TPxTIFFEntry* e = Entry(pageIndex, tagIndex);
  // Leaves before any file is opened, so an existing file of that name stays.
  if (!e) return;
  WriteFileReplacing(fileName, [&](TStream& file) {
    if (OffsetPartner(e->Tag, fVersion)) {
      for (const std::vector<Byte>& block : e->Blocks)
        if (!block.empty()) file.WriteBuffer(block.data(), Int64(block.size()));
    } else if (e->IsSubDirectory) {
      // A bare directory without a TIFF header; its offsets are positions in this file.
      TPageWriter writer(file, !fBigEndian, fVersion);
      writer.WriteDirectory(e->SubDirectory);
    } else {
      file.WriteBuffer(ValueBytes(*e), Int64(TypeSize(e->Type)) * e->Count);
    }
  });
}
