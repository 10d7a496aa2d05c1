// The DCX container: a directory of page offsets, each page a whole PCX image.
#include <algorithm>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/common/le_bytes.h"
#include "codecs/more/pcx/pcx.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"

namespace {

constexpr Cardinal kDcxMagic = 0x3ADE68B1;
// The directory has at most this many entries, which also bounds the read when no 0 ends it.
constexpr int kMaxPages = 1024;

// The offsets before the first 0, after the magic at the stream's position.
std::vector<Int64> ReadDcxDirectory(TStreamReader& reader) {
  std::vector<Int64> offsets;
  for (int page = 0; page < kMaxPages; ++page) {
    Cardinal offset = 0;
    // A read that fails ends the list like a 0 does, so a directory cut short keeps the pages read
    // so far.
    if (!reader.U32LE(offset) || offset == 0) break;
    offsets.push_back(offset);
  }
  return offsets;
}

// A page runs from its offset to the next larger offset of any page, or to the end.
std::vector<Int64> DcxPageSizes(const std::vector<Int64>& offsets, Int64 stream_size) {
  std::vector<Int64> sizes;
  for (Int64 o : offsets) {
    Int64 next = stream_size;
    // Offsets need not be in rising order. With 4100, 9000, 6000 and a stream of 12000 bytes the
    // sizes are 1900, 3000, 3000.
    for (Int64 other : offsets)
      if (other > o) next = std::min(next, other);
    // An offset past the end of the stream gets size 0 instead of a negative one.
    sizes.push_back(std::max<Int64>(next - o, 0));
  }
  return sizes;
}

}  // namespace

Integer CountDcxFrames(TStream& Stream) {
  const Int64 start = Stream.Position();
  TStreamReader reader(Stream);
  Cardinal magic = 0;
  Integer count = 0;
  if (reader.U32LE(magic) && magic == kDcxMagic) count = Integer(ReadDcxDirectory(reader).size());
  // Counting leaves the stream where it was, whether or not the magic matched.
  Stream.Seek(start, soBeginning);
  return count;
}

void DecodeDcx(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               Boolean Preview) {
  if (!IsDcxStream(Stream)) {
    Progress.Fail("DCX: the file does not start with the DCX signature");
    return;
  }
  TStreamReader reader(Stream);
  const Int64 start = reader.Position();
  reader.Skip(4);
  const std::vector<Int64> offsets = ReadDcxDirectory(reader);
  if (offsets.empty()) {
    Progress.Fail("DCX: the page directory lists no page");
    return;
  }
  const Integer n = Integer(offsets.size());
  // An index outside the pages picks the nearest one, and the index really used is stored back for
  // the caller.
  const Integer index = std::clamp<Integer>(IOParams.fDCX_ImageIndex, 0, n - 1);
  IOParams.SetImageIndex(index);
  // Page offsets count from the magic, so the end of the stream is expressed from there as well.
  const Int64 size = DcxPageSizes(offsets, reader.Size() - start)[size_t(index)];
  if (!reader.Seek(start + offsets[size_t(index)])) {
    Progress.Fail(Format("DCX: page %d lies beyond the end of the file", int(index)));
    return;
  }
  DecodePcx(Stream, Bitmap, IOParams, Integer(std::min<Int64>(size, INT32_MAX)), Progress, Preview);
  // Set after the page is decoded, so the directory's count stands whatever DecodePcx stored.
  IOParams.SetImageCount(n);
}

// Inserts the bitmap as a new page by building the whole file in memory: directory first, then old
// and new pages in order. An empty stream becomes a file of one page.
void EncodeDcx(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  if (RefuseEmptyImage(Bitmap, Progress, "DCX")) return;
  std::vector<Int64> offsets, sizes;
  TStreamReader reader(Stream);
  const Int64 size = reader.Size();
  if (size > 0) {
    // Existing content that is not DCX is refused before anything is overwritten.
    if (!reader.Seek(0) || !IsDcxStream(Stream)) {
      Progress.Abort();
      return;
    }
    reader.Skip(4);
    offsets = ReadDcxDirectory(reader);
    sizes = DcxPageSizes(offsets, size);
  }
  const size_t n = offsets.size();
  if (n >= size_t(kMaxPages)) {
    Progress.Abort();
    return;
  }
  // An index outside the pages would write a file without the new page (a new file none at
  // all) and report it as saved: the page goes first or last instead.
  const size_t at = size_t(std::clamp<Integer>(IOParams.fDCX_ImageIndex, 0, Integer(n)));

  TMemoryStream out;
  // Room for the new page and a closing 0: two old pages need 4 entries. With 1023 old pages all
  // 1024 entries are used and the 0 is left out, as the reader stops there anyway.
  const size_t entries = n + 1 < size_t(kMaxPages) ? n + 2 : n + 1;
  std::vector<Byte> head(4 * (1 + entries), 0);
  PokeLE32(head.data(), kDcxMagic);
  // The entries are still 0 here; they hold the place until the page offsets are known.
  if (!SafeStreamWrite(out, Progress, head.data(), Int64(head.size()))) return;
  std::vector<Cardinal> new_offsets;
  std::vector<Byte> page;
  // The new page goes before old page number at. With two old pages and at = 1 the order is old 0,
  // new, old 1; the extra round p = n is for adding at the end.
  for (size_t p = 0; p <= n; ++p) {
    if (p == at) {
      new_offsets.push_back(Cardinal(out.Position()));
      EncodePcx(out, Bitmap, IOParams, Progress);
      if (Progress.Aborted()) return;
    }
    if (p == n) break;
    new_offsets.push_back(Cardinal(out.Position()));
    if (!reader.Seek(offsets[p]) || !reader.Block(page, sizes[p]) ||
        !SafeStreamWrite(out, Progress, page.data(), Int64(page.size()))) {
      Progress.Abort();
      return;
    }
  }
  // Entry 0 of the header is the magic, so page i goes into slot i + 1.
  for (size_t i = 0; i < new_offsets.size(); ++i) PokeLE32(out.Memory() + 4 * (i + 1), new_offsets[i]);
  // The old pages were read from this stream until now, so it can be emptied only here; an earlier
  // failure leaves the existing file as it was.
  Stream.SetSize(0);
  Stream.Seek(0, soBeginning);
  SafeStreamWrite(Stream, Progress, out.Memory(), out.Size());
}
