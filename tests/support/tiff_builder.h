// Builds TIFF-structured bytes entry by entry, in either byte order, for tests that need a
// directory the reference tools would never write: loops, damaged counts, odd field types,
// hand-picked tag values.
//
// Layout of the result: the 8-byte header, the data blocks in the order added, then every
// directory followed by its out-of-line values. Directories are chained in the order they
// were made by Page(); those made by Dir() stand alone and are reached through a pointer
// entry (EXIF, GPS, SubIFDs).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace bwtest {

class TiffBuilder {
 public:
  class Directory {
   public:
    // Values of a numeric type, written in the file's byte order.
    Directory& Bytes(uint16_t tag, const std::vector<uint8_t>& values, uint16_t type = 1);
    Directory& Shorts(uint16_t tag, const std::vector<uint32_t>& values, uint16_t type = 3);
    Directory& Longs(uint16_t tag, const std::vector<uint32_t>& values, uint16_t type = 4);
    Directory& Short(uint16_t tag, uint32_t value) { return Shorts(tag, {value}); }
    Directory& Long(uint16_t tag, uint32_t value) { return Longs(tag, {value}); }
    Directory& Rationals(uint16_t tag, const std::vector<std::pair<int64_t, int64_t>>& values,
                         uint16_t type = 5);
    Directory& Rational(uint16_t tag, int64_t num, int64_t den) { return Rationals(tag, {{num, den}}); }
    // The text and its terminating zero.
    Directory& Ascii(uint16_t tag, const std::string& text);
    // An entry as it stands: the count and value field are not checked against the type.
    // The value bytes go inline when they fit in 4, else out of line.
    Directory& Raw(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& bytes);
    // A LONG entry holding the offset of directory `target` (an index of the builder).
    Directory& Pointer(uint16_t tag, size_t target, uint16_t type = 4);
    // The next-directory offset: another directory of the builder, or a literal value.
    Directory& NextIs(size_t target);
    Directory& NextOffset(uint32_t value);

   private:
    friend class TiffBuilder;
    struct Entry {
      uint16_t tag = 0, type = 0;
      uint32_t count = 0;
      std::vector<uint8_t> bytes;  // the value in file byte order
      int pointer = -1;            // a directory index whose offset is the value
    };
    Directory& Add(Entry e);
    TiffBuilder* owner_ = nullptr;
    std::vector<Entry> entries_;
    int next_dir_ = -1;
    bool next_literal_ = false;
    uint32_t next_value_ = 0;
  };

  explicit TiffBuilder(bool big_endian = false) : big_endian_(big_endian) {}
  TiffBuilder(const TiffBuilder&) = delete;
  TiffBuilder& operator=(const TiffBuilder&) = delete;

  bool big_endian() const { return big_endian_; }
  // A page directory; the previous page's next offset points at it.
  Directory& Page();
  // A directory outside the chain; its index serves Pointer().
  Directory& Dir();
  size_t IndexOf(const Directory& d) const;
  // Data placed after the header; the offset it will have in the file.
  uint32_t AddData(const std::vector<uint8_t>& bytes);
  // Overrides the first-directory offset of the header.
  void SetFirstOffset(uint32_t value) { first_literal_ = true; first_value_ = value; }

  std::vector<uint8_t> Build() const;

  // Numbers in the file's byte order.
  void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) const;

 private:
  bool big_endian_;
  std::vector<uint8_t> data_;
  std::deque<Directory> dirs_;  // stable references for the callers
  std::vector<size_t> pages_;
  bool first_literal_ = false;
  uint32_t first_value_ = 0;
};

}  // namespace bwtest
