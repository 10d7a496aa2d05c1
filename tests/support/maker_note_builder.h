// Maker-note directories built byte by byte as cameras lay them out: the entries, then the
// values that do not fit in them, then the directories the note points at, then data an
// offset and a length point at (a preview). A directory may also stand inside an undefined
// value, as some makers store theirs. Offsets are written counted from any origin, so that
// a note can count from the start of the TIFF structure that holds it, from itself, from a
// TIFF header of its own, or from where it stood before an editor moved it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bwtest {

enum : uint16_t { kNoteShort = 3, kNoteLong = 4, kNoteUndefined = 7, kNoteDirectory = 13 };

class NoteDirectory {
 public:
  explicit NoteDirectory(bool BigEndian) : big_(BigEndian) {}

  NoteDirectory& Ascii(uint16_t Tag, const std::string& Text);
  NoteDirectory& Short(uint16_t Tag, uint16_t Value);
  NoteDirectory& Shorts(uint16_t Tag, const std::vector<uint16_t>& Values);
  NoteDirectory& Long(uint16_t Tag, uint32_t Value);
  NoteDirectory& Bytes(uint16_t Tag, uint16_t Type, const std::vector<uint8_t>& Value);
  // Directory stored as the bytes of an undefined value; its offsets count as this one's.
  NoteDirectory& Held(uint16_t Tag, const NoteDirectory& Directory);
  // Directory behind a pointer of Type (LONG or the IFD type), laid after the values.
  NoteDirectory& Pointer(uint16_t Tag, uint16_t Type, const NoteDirectory& Directory);
  // Data laid last, its offset in StartTag and its length in LengthTag (both LONG).
  NoteDirectory& Data(uint16_t StartTag, uint16_t LengthTag, const std::vector<uint8_t>& Bytes);

  // The directory as it stands at position At of the bytes that hold it, every offset
  // written as the position it leads to minus Origin.
  std::vector<uint8_t> Lay(size_t At, int64_t Origin) const;
  // The bytes Lay gives, wherever it stands.
  size_t Size() const { return Lay(0, 0).size(); }
  bool BigEndian() const { return big_; }

 private:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value;
    std::vector<NoteDirectory> held;  // one at most: a directory stored in the value
  };
  struct Pointed {
    uint16_t tag, type;
    std::vector<NoteDirectory> directory;  // one
  };
  struct Block {
    uint16_t start, length;
    std::vector<uint8_t> bytes;
  };

  std::vector<uint8_t> U16(uint16_t v) const;
  std::vector<uint8_t> U32(uint32_t v) const;

  bool big_;
  std::vector<Entry> entries_;
  std::vector<Pointed> pointers_;
  std::vector<Block> data_;
};

// A TIFF byte-order mark, 42 and Place in four bytes: the trailer some makers end their
// note with, stating where the note stood when its offsets were written.
std::vector<uint8_t> NoteTrailer(bool BigEndian, uint32_t Place);

}  // namespace bwtest
