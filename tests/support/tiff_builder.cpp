/*
 * Collects directories whose entry values are already encoded in the file's byte order, then lays
 * them out in one go. Links between directories stay indices until Build, because a directory's
 * offset depends on the data and directories before it. Build goes over the directories twice,
 * first to assign each its start, then to write the bytes; both passes must count sizes by the
 * same rules, or the offsets point to the wrong place. Data blocks get their offset at once, since
 * they sit right behind the header.
 */
#include "tests/support/tiff_builder.h"

#include <stdexcept>

namespace bwtest {

void TiffBuilder::Put(std::vector<uint8_t>& out, uint64_t v, int bytes) const {
  for (int i = 0; i < bytes; ++i) {
    // 0x0102 in two bytes: big-endian shifts by 8, then 0, and gives 01 02; little-endian shifts
    // by 0, then 8, and gives 02 01.
    const int shift = big_endian_ ? 8 * (bytes - 1 - i) : 8 * i;
    out.push_back(uint8_t(v >> shift));
  }
}

TiffBuilder::Directory& TiffBuilder::Directory::Add(Entry e) {
  entries_.push_back(std::move(e));
  return *this;
}

TiffBuilder::Directory& TiffBuilder::Directory::Bytes(uint16_t tag, const std::vector<uint8_t>& values,
                                                      uint16_t type) {
  return Add({tag, type, uint32_t(values.size()), values, -1});
}

TiffBuilder::Directory& TiffBuilder::Directory::Shorts(uint16_t tag, const std::vector<uint32_t>& values,
                                                       uint16_t type) {
  Entry e{tag, type, uint32_t(values.size()), {}, -1};
  for (uint32_t v : values) owner_->Put(e.bytes, v, 2);
  return Add(std::move(e));
}

TiffBuilder::Directory& TiffBuilder::Directory::Longs(uint16_t tag, const std::vector<uint32_t>& values,
                                                      uint16_t type) {
  Entry e{tag, type, uint32_t(values.size()), {}, -1};
  for (uint32_t v : values) owner_->Put(e.bytes, v, 4);
  return Add(std::move(e));
}

TiffBuilder::Directory& TiffBuilder::Directory::Rationals(
    uint16_t tag, const std::vector<std::pair<int64_t, int64_t>>& values, uint16_t type) {
  Entry e{tag, type, uint32_t(values.size()), {}, -1};
  for (const auto& [num, den] : values) {
    // A negative number goes out as its low 32 bits in two's complement, the form a signed
    // rational has in the file.
    owner_->Put(e.bytes, uint64_t(num), 4);
    owner_->Put(e.bytes, uint64_t(den), 4);
  }
  return Add(std::move(e));
}

TiffBuilder::Directory& TiffBuilder::Directory::Ascii(uint16_t tag, const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return Add({tag, 2, uint32_t(bytes.size()), bytes, -1});
}

TiffBuilder::Directory& TiffBuilder::Directory::Raw(uint16_t tag, uint16_t type, uint32_t count,
                                                    const std::vector<uint8_t>& bytes) {
  return Add({tag, type, count, bytes, -1});
}

TiffBuilder::Directory& TiffBuilder::Directory::Pointer(uint16_t tag, size_t target, uint16_t type) {
  // The value bytes stay empty, as Build fills in the target's start. The target may therefore be
  // made later, but must exist when Build runs.
  return Add({tag, type, 1, {}, int(target)});
}

TiffBuilder::Directory& TiffBuilder::Directory::NextIs(size_t target) {
  next_dir_ = int(target);
  // Drops an earlier NextOffset, which Build would otherwise prefer, so the later call wins.
  next_literal_ = false;
  return *this;
}

TiffBuilder::Directory& TiffBuilder::Directory::NextOffset(uint32_t value) {
  next_literal_ = true;
  next_value_ = value;
  return *this;
}

TiffBuilder::Directory& TiffBuilder::Page() {
  Directory& d = Dir();
  if (!pages_.empty()) {
    Directory& prev = dirs_[pages_.back()];
    // A link the caller has already set stays. Dir has appended the new page, so its index is the
    // last one, and directories made by Dir in between are left out of the chain.
    if (prev.next_dir_ < 0 && !prev.next_literal_) prev.next_dir_ = int(dirs_.size() - 1);
  }
  pages_.push_back(dirs_.size() - 1);
  return d;
}

TiffBuilder::Directory& TiffBuilder::Dir() {
  dirs_.emplace_back();
  dirs_.back().owner_ = this;
  return dirs_.back();
}

size_t TiffBuilder::IndexOf(const Directory& d) const {
  // Compares addresses, not contents; the deque keeps them fixed while directories are added at
  // its end.
  for (size_t i = 0; i < dirs_.size(); ++i)
    if (&dirs_[i] == &d) return i;
  throw std::logic_error("directory of another builder");
}

uint32_t TiffBuilder::AddData(const std::vector<uint8_t>& bytes) {
  // 8 is the header's length. The padding below keeps the next block on an even offset: blocks of
  // 3 and 5 bytes land at 8 and 12.
  const uint32_t at = uint32_t(8 + data_.size());
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  if (data_.size() % 2) data_.push_back(0);
  return at;
}

namespace {

size_t Even(size_t n) { return n + (n & 1); }

}  // namespace

std::vector<uint8_t> TiffBuilder::Build() const {
  // Where each directory starts: directories follow the data, each trailed by its values.
  std::vector<size_t> at(dirs_.size());
  size_t pos = 8 + data_.size();
  for (size_t i = 0; i < dirs_.size(); ++i) {
    at[i] = pos;
    // Entry count, 12 bytes per entry and the next offset: three entries take 2 + 36 + 4 = 42
    // bytes before any out-of-line values.
    pos += 2 + 12 * dirs_[i].entries_.size() + 4;
    for (const auto& e : dirs_[i].entries_)
      if (e.pointer < 0 && e.bytes.size() > 4) pos += Even(e.bytes.size());
  }

  std::vector<uint8_t> out;
  out.push_back(big_endian_ ? 'M' : 'I');
  out.push_back(big_endian_ ? 'M' : 'I');
  Put(out, 42, 2);
  Put(out, first_literal_ ? first_value_ : pages_.empty() ? 0 : uint32_t(at[pages_.front()]), 4);
  out.insert(out.end(), data_.begin(), data_.end());

  for (size_t i = 0; i < dirs_.size(); ++i) {
    const Directory& d = dirs_[i];
    Put(out, d.entries_.size(), 2);
    // Runs ahead of the output: the offset the next out-of-line value will have once tail is
    // written behind this directory.
    size_t values = at[i] + 2 + 12 * d.entries_.size() + 4;
    std::vector<uint8_t> tail;
    for (const auto& e : d.entries_) {
      Put(out, e.tag, 2);
      Put(out, e.type, 2);
      Put(out, e.count, 4);
      if (e.pointer >= 0) {
        Put(out, at[size_t(e.pointer)], 4);
      } else if (e.bytes.size() > 4) {
        Put(out, values, 4);
        tail.insert(tail.end(), e.bytes.begin(), e.bytes.end());
        if (tail.size() % 2) tail.push_back(0);
        values += Even(e.bytes.size());
      } else {
        std::vector<uint8_t> field = e.bytes;
        // Short values stand at the front of the field in either byte order, zeros behind: a
        // big-endian SHORT of 1 gives 00 01 00 00.
        field.resize(4, 0);
        out.insert(out.end(), field.begin(), field.end());
      }
    }
    const uint32_t next = d.next_literal_ ? d.next_value_ : d.next_dir_ >= 0 ? uint32_t(at[size_t(d.next_dir_)]) : 0;
    Put(out, next, 4);
    out.insert(out.end(), tail.begin(), tail.end());
  }
  return out;
}

}  // namespace bwtest
