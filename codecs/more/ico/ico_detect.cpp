/*
 * Checks the directory head first and then walks the entries in order, reading through a probe
 * relative to the stream's position, so a truncated directory fails at the first entry that cannot
 * be read.
 */
#include "codecs/more/ico/ico_detect.h"

#include "codecs/common/signature_probe.h"

namespace {

constexpr Int64 kMinimumSize = 23;
constexpr Int64 kHeadSize = 6;
constexpr Int64 kEntrySize = 16;

bool IsIconDirectory(TStream& stream, Word type) {
  TSignatureProbe probe(stream);
  if (probe.Available() < kMinimumSize) return false;
  Byte head[kHeadSize];
  if (!probe.ReadAt(0, head, kHeadSize)) return false;
  const Word count = PeekLE16(head + 4);
  if (PeekLE16(head) != 0 || PeekLE16(head + 2) != type || count == 0) return false;
  for (Int64 i = 0; i < count; ++i) {
    // Entry i ends at 6 + (i + 1) * 16, so 22 for the first and 38 for the second.
    const Int64 entry_end = kHeadSize + (i + 1) * kEntrySize;
    Byte entry[kEntrySize];
    if (!probe.ReadAt(entry_end - kEntrySize, entry, kEntrySize)) return false;
    if (entry[3] != 0 || PeekLE32(entry + 8) == 0 || PeekLE32(entry + 12) < entry_end)
      return false;
  }
  return true;
}

}  // namespace

Boolean IsIcoStream(TStream& Stream) { return IsIconDirectory(Stream, 1); }
Boolean IsCurStream(TStream& Stream) { return IsIconDirectory(Stream, 2); }
