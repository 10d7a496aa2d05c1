// A directory entry as the file holds it (the value field's four bytes untouched), and the
// directory table written from such entries, for the tools that rewrite TIFF files.
#pragma once

#include <algorithm>
#include <vector>

#include "imagebase/metadata/tiff_byte_order.h"

struct TTiffRawEntry {
  Word tag, type;
  Cardinal count;
  Byte value[4];
};

// The 16-bit count and the 12-byte entries at p, in the file's byte order; p must hold
// 2 + 12 * entries.size() bytes.
inline void PutTiffDirectoryTable(Byte* p, const std::vector<TTiffRawEntry>& entries, bool intel) {
  tiff_bytes::Put16(p, Word(entries.size()), intel);
  p += 2;
  for (const TTiffRawEntry& e : entries) {
    tiff_bytes::Put16(p, e.tag, intel);
    tiff_bytes::Put16(p + 2, e.type, intel);
    tiff_bytes::Put32(p + 4, e.count, intel);
    std::copy(e.value, e.value + 4, p + 8);
    p += 12;
  }
}
