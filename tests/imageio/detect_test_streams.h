// Streams and byte builders for the content-detection tests.
#pragma once

#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/stream.h"

namespace detecttest {

using Bytes = std::vector<uint8_t>;

// Appends the parts in the order given. A braced list such as {0x89} counts as a part, which lets
// single bytes stand between texts.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// A literal passed here ends at its first NUL, so callers add a wanted NUL as a separate {0} part.
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes Zeros(size_t n) { return Bytes(n, 0); }
// The shifts fix the byte order whatever the host's is: LE16(0x300) gives 00 03.
inline Bytes LE16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes LE32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
inline Bytes BE16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes BE32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// Only lengthens: a size below the present one leaves the bytes whole.
inline Bytes Padded(Bytes b, size_t size) {
  b.resize(std::max(b.size(), size), 0);
  return b;
}

// The first n bytes (all when shorter); everything from byte n.
inline Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }
inline Bytes From(const Bytes& b, size_t n) { return Bytes(b.begin() + std::min(n, b.size()), b.end()); }

// A memory stream over a copy of the bytes.
inline std::unique_ptr<TMemoryStream> StreamOf(const Bytes& bytes) {
  auto s = std::make_unique<TMemoryStream>();
  // An empty vector may hand out a null data pointer, so nothing is written for it.
  if (!bytes.empty()) s->WriteBuffer(bytes.data(), Int64(bytes.size()));
  s->SetPosition(0);
  return s;
}

// A stream whose every read raises, as a broken device would.
class TFailingStream : public TMemoryStream {
 public:
  // Only reading is replaced, so a test can still fill and position the stream before the detector
  // fails on it.
  Int64 Read(void*, Int64) override { throw EReadError("Stream read error"); }
};

// A single-directory TIFF: entries with inline values (up to 4 bytes) or data appended
// after the directory.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool intel = true) : intel_(intel) {}
  TiffBuilder& Short(uint16_t tag, uint16_t value) { return Add(tag, 3, 1, U16(value)); }
  TiffBuilder& Long(uint16_t tag, uint32_t value) { return Add(tag, 4, 1, U32(value)); }
  // The value must already be in the builder's byte order, and count is in elements, not bytes.
  // Entries stay in call order, so callers add tags ascending, as TIFF requires.
  TiffBuilder& Add(uint16_t tag, uint16_t type, uint32_t count, Bytes value) {
    entries_.push_back({tag, type, count, std::move(value)});
    return *this;
  }
  Bytes Build(size_t trailing = 64) const {
    Bytes out = Concat({Text(intel_ ? "II" : "MM"), U16(42), U32(8), U16(uint16_t(entries_.size()))});
    // Header, entry count, 12 bytes per entry and the next-directory link come before the data.
    // SmallDng's 17 entries give 8 + 2 + 204 + 4 = 218.
    const uint32_t data_start = uint32_t(8 + 2 + entries_.size() * 12 + 4);
    Bytes data;
    for (const Entry& e : entries_) {
      out = Concat({out, U16(e.tag), U16(e.type), U32(e.count)});
      if (e.value.size() <= 4) {
        out = Concat({out, Padded(e.value, 4)});
      } else {
        // The offset is taken before the value is appended: in SmallDng "Maker" lands at 218 and
        // the first "Model" at 224.
        out = Concat({out, U32(uint32_t(data_start + data.size()))});
        data = Concat({data, e.value});
      }
    }
    return Concat({out, U32(0), data, Zeros(trailing)});
  }
  Bytes U16(uint16_t v) const { return intel_ ? LE16(v) : BE16(v); }
  Bytes U32(uint32_t v) const { return intel_ ? LE32(v) : BE32(v); }

 private:
  struct Entry { uint16_t tag, type; uint32_t count; Bytes value; };
  bool intel_;
  std::vector<Entry> entries_;
};

// A small DNG that the RAW decoders identify: one 16-bit colour-filter-array strip.
inline Bytes SmallDng() {
  const uint16_t w = 64, h = 64;
  const Bytes model = Concat({Text("Model"), {0}});
  TiffBuilder t;
  t.Long(254, 0).Short(256, w).Short(257, h).Short(258, 16).Short(259, 1).Short(262, 32803);
  t.Add(271, 2, 6, Concat({Text("Maker"), {0}})).Add(272, 2, 6, model);
  // The strip offset 4096 and length 64 * 64 * 2 = 8192 must agree with the two resizes below.
  t.Long(273, 4096).Short(277, 1).Short(278, h).Long(279, w * h * 2).Short(284, 1);
  t.Add(33421, 3, 2, Concat({LE16(2), LE16(2)})).Add(33422, 1, 4, {0, 1, 1, 2});
  t.Add(50706, 1, 4, {1, 4, 0, 0}).Add(50708, 2, 6, model);
  Bytes b = t.Build(0);
  // Pads the gap up to the strip. The directory and its data end at byte 236, so nothing is cut;
  // the second resize then fills the strip with 0x10, making each sample 0x1010.
  b.resize(4096, 0);
  b.resize(4096 + w * h * 2, 0x10);
  return b;
}

}  // namespace detecttest
