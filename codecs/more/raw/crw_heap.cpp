/*
 * Checks the fixed start of a CIFF stream, then recurses through its heaps, finding each directory
 * from the offset that closes its heap, and hands plain records to a callback. All levels share
 * one walk state, so byte order, entry limit and visited ranges hold for the whole tree. Damaged
 * ranges are passed over quietly; only an unreadable or foreign header answers False.
 */
#include "codecs/more/raw/crw_heap.h"

#include <cstring>
#include <set>
#include <utility>

namespace {

struct TWalk {
  TStream& S;
  Int64 Size;
  bool Big;
  Integer MaxEntries;
  const std::function<void(const TCiffEntry&)>& Visit;
  std::set<std::pair<Int64, Int64>> Visited;  // start and length: a heap's first record may begin where it does
};

Word Word16(const Byte* p, bool big) { return big ? Word(p[0] << 8 | p[1]) : Word(p[1] << 8 | p[0]); }
Cardinal Dword(const Byte* p, bool big) {
  return big ? Cardinal(p[0]) << 24 | Cardinal(p[1]) << 16 | Cardinal(p[2]) << 8 | p[3]
             : Cardinal(p[3]) << 24 | Cardinal(p[2]) << 16 | Cardinal(p[1]) << 8 | p[0];
}

bool ReadAt(TStream& S, Int64 pos, void* buf, Int64 n) {
  return S.Seek(pos, soBeginning) == pos && S.Read(buf, n) == n;
}

void WalkHeap(TWalk& w, Int64 start, Int64 length, int depth) {
  // Comparing start with Size - length avoids a sum that could overflow. Six bytes are the least a
  // heap needs: a 2-byte count and the 4-byte offset.
  if (depth > kCiffMaxDepth || length < 6 || start < 0 || start > w.Size - length) return;
  if (!w.Visited.insert({start, length}).second) return;
  Byte b[10];
  if (!ReadAt(w.S, start + length - 4, b, 4)) return;
  const Int64 dir = start + Dword(b, w.Big);
  if (dir < start || dir > start + length - 6 || !ReadAt(w.S, dir, b, 2)) return;
  Int64 count = Word16(b, w.Big);
  // Entries lie between the count and the closing offset.
  count = std::min<Int64>(count, (start + length - 4 - dir - 2) / 10);
  if (w.MaxEntries > 0) count = std::min<Int64>(count, w.MaxEntries);
  for (Int64 i = 0; i < count; ++i) {
    // Each entry is read by absolute position, since the recursion and Visit both move the stream.
    const Int64 at = dir + 2 + i * 10;
    if (!ReadAt(w.S, at, b, 10)) return;
    const Word raw_type = Word16(b, w.Big);
    TCiffEntry e;
    e.Type = raw_type & 0x3FFF;
    e.BigEndian = w.Big;
    if ((raw_type >> 14) == 1) {
      // The value fills the 8 bytes after the type, where other records keep size and offset.
      e.ValuePos = at + 2;
      e.Size = 8;
    } else {
      e.Size = Dword(b + 2, w.Big);
      // Offsets count from the start of the enclosing heap: 100 in a heap at 26 gives 126.
      e.ValuePos = start + Int64(Dword(b + 6, w.Big));
      // A value reaching past the stream drops this entry alone.
      if (e.ValuePos > w.Size || Int64(e.Size) > w.Size - e.ValuePos) continue;
    }
    if (IsCiffSubHeap(e.Type)) WalkHeap(w, e.ValuePos, e.Size, depth + 1);
    else w.Visit(e);
  }
}

}  // namespace

bool IsCiffSubHeap(Word Type) {
  switch (Type) {
    case 0x2800: case 0x2807: case 0x3000: case 0x3002: case 0x3003: case 0x3004: case 0x300A: case 0x300B:
      return true;
    default:
      return false;
  }
}

bool WalkCiffHeap(TStream& Stream, Integer MaxEntries, const std::function<void(const TCiffEntry&)>& Visit) {
  const Int64 size = Stream.Size();
  Byte head[14];
  if (!ReadAt(Stream, 0, head, 14)) return false;
  const bool ii = head[0] == 'I' && head[1] == 'I', mm = head[0] == 'M' && head[1] == 'M';
  if (!(ii || mm) || std::memcmp(head + 6, "HEAPCCDR", 8) != 0) return false;
  const Int64 start = Dword(head + 2, mm);
  TWalk walk{Stream, size, mm, MaxEntries, Visit, {}};
  if (start < 14 || start >= size) return true;
  WalkHeap(walk, start, size - start, 0);
  return true;
}
