// The first directory of a TIFF structure, loaded only as far as content tests need it.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/stream.h"

struct TTiffDirectoryEntry {
  Word Tag = 0;
  Word Type = 0;
  Cardinal Count = 0;
  Byte Value[4] = {};  // the value field in file byte order
};

class TTiffFirstDirectory {
 public:
  // Reads the header at the stream's position and the directory it points to; offsets
  // count from that position. Nothing when the header is neither "II" nor "MM" or the
  // directory is empty or outside the stream.
  static std::optional<TTiffFirstDirectory> Load(TStream& stream);

  bool Intel() const { return intel_; }
  const TTiffDirectoryEntry* Find(Word tag) const;
  bool Has(Word tag) const { return Find(tag) != nullptr; }
  // The inline value: a BYTE its first byte, a SHORT its first 16 bits, anything else all
  // 32 bits; fallback when the tag is absent.
  Cardinal Integer(Word tag, Cardinal fallback) const;

 private:
  bool intel_ = true;
  std::vector<TTiffDirectoryEntry> entries_;
};
