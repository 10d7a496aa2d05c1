/*
 * Loads the first directory of a TIFF structure into memory and answers lookups by tag. Load
 * settles the byte order from the first two bytes, then uses it for the offset, the count and the
 * entries. Find and Integer work on the loaded list and do not return to the stream.
 */
#include "codecs/photo/tiff/tiff_first_directory.h"

#include <algorithm>

#include "codecs/signature_probe.h"

namespace {

constexpr Int64 kEntrySize = 12;

Word Get16(const Byte* p, bool intel) { return intel ? PeekLE16(p) : PeekBE16(p); }
Cardinal Get32(const Byte* p, bool intel) { return intel ? PeekLE32(p) : PeekBE32(p); }

}  // namespace

std::optional<TTiffFirstDirectory> TTiffFirstDirectory::Load(TStream& stream) {
  TSignatureProbe probe(stream);
  Byte header[8];
  if (!probe.ReadAt(0, header, sizeof header)) return std::nullopt;
  TTiffFirstDirectory dir;
  if (header[0] == 'I' && header[1] == 'I') dir.intel_ = true;
  else if (header[0] == 'M' && header[1] == 'M') dir.intel_ = false;
  else return std::nullopt;

  const Int64 offset = Get32(header + 4, dir.intel_);
  Byte count_bytes[2];
  if (!probe.ReadAt(offset, count_bytes, 2)) return std::nullopt;
  const Int64 count = Get16(count_bytes, dir.intel_);
  if (count == 0) return std::nullopt;

  // A directory cut short by the end of the stream keeps the entries that are there.
  const Int64 available = std::min(count, (probe.Available() - offset - 2) / kEntrySize);
  // With 40 bytes available, an offset of 8 and a count of 5, (40 - 8 - 2) / 12 gives 2 whole
  // entries.
  std::vector<Byte> raw(size_t(available * kEntrySize));
  if (available > 0 && !probe.ReadAt(offset + 2, raw.data(), Int64(raw.size())))
    return std::nullopt;
  dir.entries_.resize(size_t(available));
  for (Int64 i = 0; i < available; ++i) {
    const Byte* p = raw.data() + i * kEntrySize;
    TTiffDirectoryEntry& e = dir.entries_[size_t(i)];
    e.Tag = Get16(p, dir.intel_);
    e.Type = Get16(p + 2, dir.intel_);
    e.Count = Get32(p + 4, dir.intel_);
    // Left unconverted, since the width of the number depends on Type; Integer converts it on
    // request.
    std::copy(p + 8, p + 12, e.Value);
  }
  return dir;
}

const TTiffDirectoryEntry* TTiffFirstDirectory::Find(Word tag) const {
  for (const auto& e : entries_)
    if (e.Tag == tag) return &e;
  return nullptr;
}

Cardinal TTiffFirstDirectory::Integer(Word tag, Cardinal fallback) const {
  const TTiffDirectoryEntry* e = Find(tag);
  if (!e) return fallback;
  if (e->Type == 1) return e->Value[0];
  // A SHORT fills the field from the left: big-endian 00 03 00 00 is 3, but read as 32 bits it
  // would be 196608.
  if (e->Type == 3) return Get16(e->Value, intel_);
  return Get32(e->Value, intel_);
}
