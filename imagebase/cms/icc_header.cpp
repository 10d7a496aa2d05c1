#include <algorithm>
#include <cstring>

#include "imagebase/cms/icc.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kTagTableOffset = 132;
constexpr size_t kTagEntrySize = 12;
constexpr uint32_t kMaxTags = 1000;
constexpr size_t kMaxText = 1000;

uint32_t BigEndian32(const Byte* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The zero-terminated text starting at begin, when it ends before end and is shorter than
// kMaxText characters.
bool TextAt(const Byte* raw, size_t begin, size_t end, std::string& out) {
  if (begin >= end) return false;
  const size_t limit = std::min(end, begin + kMaxText);
  const void* zero = std::memchr(raw + begin, 0, limit - begin);
  if (!zero) return false;
  out.assign(reinterpret_cast<const char*>(raw + begin), static_cast<const Byte*>(zero) - (raw + begin));
  return true;
}

}  // namespace

TIccHeaderInfo ParseProfileHeader(const Byte* raw, size_t rawlen) {
  TIccHeaderInfo info;
  if (!raw || rawlen <= kHeaderSize) return info;
  info.InputColorSpace.assign(reinterpret_cast<const char*>(raw + 16), 4);
  info.OutputColorSpace.assign(reinterpret_cast<const char*>(raw + 20), 4);
  // With 129 to 131 bytes the colour spaces are there but the tag count is cut off.
  if (rawlen < kTagTableOffset) return info;
  const uint32_t count = BigEndian32(raw + kHeaderSize);
  if (count > kMaxTags) return info;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = kTagTableOffset + i * kTagEntrySize;
    if (entry + kTagEntrySize > rawlen) break;
    const uint32_t offset = BigEndian32(raw + entry + 4);
    const uint32_t size = BigEndian32(raw + entry + 8);
    // A tag that does not lie inside the profile means the table is corrupt.
    if (offset > rawlen || size > rawlen - offset) break;
    const size_t tag_end = size_t(offset) + size;
    // The text starts 8 bytes into a "cprt" tag and 12 into a "desc" tag. A "cprt" tag of size 20
    // at offset 200 is searched from 208 up to 220; one shorter than its prefix is refused by
    // TextAt.
    if (std::memcmp(raw + entry, "cprt", 4) == 0 && size <= 999)
      TextAt(raw, size_t(offset) + 8, tag_end, info.Copyright);
    else if (std::memcmp(raw + entry, "desc", 4) == 0 && size < 1000)
      TextAt(raw, size_t(offset) + 12, tag_end, info.Description);
  }
  return info;
}
