// The directories of an EXIF block as bytes: read from the block where they stand and
// written back into it, in the block's own byte order, without moving anything else. An
// EXIF block is patched through these so that every value nobody changed keeps its place,
// and with it every offset that points at it (a maker note's among them).
#pragma once

#include <optional>
#include <vector>

#include "platform/core/types.h"

// One entry as stored: the value field's four bytes kept in the block's byte order.
struct TExifEntry {
  Word Tag = 0;
  Word Type = 0;
  Cardinal Count = 0;
  Byte Field[4] = {};
  // Its value lies over another's (ReadExifLayout): a new value for it is stored anew,
  // never written over the other's bytes.
  bool Overlapped = false;
};

// A value's bytes in the block's byte order.
struct TExifValue {
  Word Type = 0;
  Cardinal Count = 0;
  std::vector<Byte> Bytes;
  bool operator==(const TExifValue&) const = default;
};

// A run of the block's bytes: [First, End).
struct TExifSpan {
  Int64 First = 0, End = 0;
  bool Overlaps(const TExifSpan& o) const { return First < o.End && o.First < End; }
  bool operator==(const TExifSpan&) const = default;
};

// For spans sorted by First: whether each lies over another of them.
std::vector<bool> OverlappingSpans(const std::vector<TExifSpan>& Sorted);

struct TExifDirectory {
  Cardinal Offset = 0;
  std::vector<TExifEntry> Entries;
  Cardinal Next = 0;
  // How many entries its place in the block has room for (0 for a new directory): it is
  // written back there while it has no more.
  Cardinal Room = 0;

  const TExifEntry* Find(Word Tag) const;
  // The bytes its place takes: the entry count, the entries it has room for (or holds, when
  // more) and the next offset.
  TExifSpan Place() const;
};

class TExifBlockBytes {
 public:
  // False when Bytes holds no TIFF header ("II" or "MM", 42).
  bool Open(std::vector<Byte> Bytes);

  bool Intel() const { return intel_; }
  const std::vector<Byte>& Bytes() const { return bytes_; }
  std::vector<Byte> Release() { return std::move(bytes_); }
  Cardinal FirstDirectory() const { return Get32(4); }
  void SetFirstDirectory(Cardinal Offset) { Put32(4, Offset); }

  // The directory at Offset; none when it does not lie whole inside the block.
  std::optional<TExifDirectory> ReadDirectory(Cardinal Offset) const;
  // A directory whose count runs past the block's end: the entries that lie inside the
  // block and come in the ascending order of their tags, as directories are written (past
  // them the count read values as entries). Its room is those entries, its next offset 0.
  // None when the directory lies whole inside the block, or not even its count does.
  std::optional<TExifDirectory> ReadDirectoryCut(Cardinal Offset) const;
  // The directory a LONG (or IFD) entry of Parent points at.
  std::optional<TExifDirectory> ReadPointed(const TExifDirectory& Parent, Word Tag) const;
  // Bytes a value takes; above 4 they stand at the offset the field holds.
  static Int64 ValueSize(const TExifEntry& Entry);
  // The value's bytes; none when an out-of-line value does not lie inside the block.
  std::optional<TExifValue> Value(const TExifEntry& Entry) const;
  // Where an out-of-line value lies: [first, end); none for an inline or broken one.
  std::optional<std::pair<Int64, Int64>> ValueRange(const TExifEntry& Entry) const;
  // The value field read as one number in the block's byte order (an offset, or a LONG).
  Cardinal FieldNumber(const TExifEntry& Entry) const;

  // The entry holding Value: inline when it fits, else appended to the block.
  TExifEntry Store(Word Tag, const TExifValue& Value);
  // Writes Value over Entry's out-of-line value when it has the same type and count and
  // lies over no other, so that a changed value does not make the block grow; False when
  // it cannot.
  bool Overwrite(const TExifEntry& Entry, const TExifValue& Value);
  // A value whose bytes are little-endian, in the block's byte order.
  TExifValue FromLittleEndian(TExifValue Value) const;
  // An entry of one LONG.
  TExifEntry Long(Word Tag, Cardinal Number) const;
  // Appends Size bytes at an even offset and answers it.
  Cardinal Append(const Byte* Data, size_t Size);
  // Writes Directory's entries (sorted by tag) and Next where it stood when its place has
  // room for them, else at the end; answers where it now stands.
  Cardinal WriteDirectory(const TExifDirectory& Directory, Cardinal Next);
  // A big-endian block made little-endian where it stands: the header, Directories and
  // their values turn, element by element, and Directories' entries with them; everything
  // else (a maker note, which says its own byte order or is read in either) stays as it
  // is. A value that another lies over part of, or that entries of other element sizes
  // share, cannot turn where it stands: each of its entries gets a turned copy appended to
  // the block. Directories are read soundly (ReadExifLayout). False, nothing changed, when
  // a value lies outside the block or a directory has no place of its own.
  bool TurnLittleEndian(const std::vector<TExifDirectory*>& Directories);
  // Cuts the block to Size bytes.
  void Truncate(size_t Size) { bytes_.resize(Size); }

 private:
  Word Get16(size_t at) const;
  Cardinal Get32(size_t at) const;
  void Put16(size_t at, Word v);
  void Put32(size_t at, Cardinal v);

  std::vector<Byte> bytes_;
  bool intel_ = true;
};

// Value bytes of Type turned from one byte order to the other, element by element.
std::vector<Byte> SwapExifValueOrder(Word Type, const std::vector<Byte>& Bytes);
