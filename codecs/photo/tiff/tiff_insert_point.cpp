#include "codecs/photo/tiff/tiff_insert_point.h"

#include <unordered_set>

#include "imagebase/metadata/tiff_byte_order.h"

namespace {

bool ReadAt(TStream& s, Int64 pos, void* dest, Int64 count) {
  return pos >= 0 && pos + count <= s.Size() && s.Seek(pos, soBeginning) == pos && s.Read(dest, count) == count;
}

}  // namespace

bool FindTiffInsertPoint(TStream& Stream, Integer Index, TTiffInsertPoint& Point) {
  Byte header[4];
  if (!ReadAt(Stream, 0, header, 4) || header[0] != 'I' || header[1] != 'I') return false;
  // A negative index inserts after the last page, like an index past it.
  const Int64 index = Index < 0 ? INT64_MAX : Index;
  Int64 pointer = 4;
  Byte b[4];
  if (!ReadAt(Stream, pointer, b, 4)) return false;
  Cardinal next = tiff_bytes::Get32(b, true);
  std::unordered_set<Cardinal> seen;
  bool found = false;
  for (Int64 i = 0;; ++i) {
    if (!found && (index == i || (next == 0 && index > i))) {
      found = true;
      Point.Pointer = pointer;
      Point.OldTarget = next;
    }
    if (next == 0) break;
    if (!seen.insert(next).second) return false;
    // A directory the data do not hold is damage: nothing is linked into it.
    Byte count[2];
    if (!ReadAt(Stream, next, count, 2)) return false;
    ++Point.Pages;
    pointer = Int64(next) + 2 + Int64(tiff_bytes::Get16(count, true)) * 12;
    if (!ReadAt(Stream, pointer, b, 4)) return false;
    next = tiff_bytes::Get32(b, true);
  }
  return found;
}
