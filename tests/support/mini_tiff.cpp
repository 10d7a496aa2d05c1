/*
 * Reads the first directory of a TIFF file in either byte order into a page with its strips still
 * encoded, and writes such a page as a little-endian file. Reading checks each range against the
 * file's size before touching it, gathers the tags in a map and then picks out the fields it
 * knows. Writing lays down header, directory, outlying values and strips in turn, and goes back to
 * enter each strip's offset once its place is known. The strips' bytes pass through unchanged in
 * both directions.
 */
#include "tests/support/mini_tiff.h"

#include <algorithm>
#include <map>

namespace bwtest {

namespace {

// Reads numbers in the file's byte order. U16 and U32 do not check their range, so Has must come
// first; the file is held by reference and must outlive the cursor.
class Cursor {
 public:
  Cursor(const std::vector<uint8_t>& file, bool big_endian) : f_(file), be_(big_endian) {}
  // The sum is made in 64 bits, so a 32-bit offset plus a length near the limit cannot wrap round
  // to a small number.
  bool Has(uint64_t pos, uint64_t n) const { return pos + n <= f_.size(); }
  uint32_t U16(uint64_t p) const {
    return be_ ? uint32_t(f_[p]) << 8 | f_[p + 1] : uint32_t(f_[p + 1]) << 8 | f_[p];
  }
  uint32_t U32(uint64_t p) const {
    return be_ ? U16(p) << 16 | U16(p + 2) : U16(p + 2) << 16 | U16(p);
  }

 private:
  const std::vector<uint8_t>& f_;
  bool be_;
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

// With height 100 and 32 rows per strip, strips 0 to 2 have 32 rows, strip 3 has 4, and strip 4
// has none. Zero rows per strip stands for one strip of the full height.
uint32_t MiniTiffPage::RowsInStrip(size_t strip) const {
  const uint32_t per = rows_per_strip ? std::min(rows_per_strip, height) : height;
  const uint64_t first = uint64_t(strip) * per;
  return first >= height ? 0 : uint32_t(std::min<uint64_t>(per, height - first));
}

// A false return can come after some fields of the page were already set, so the page is only of
// use when the result is true.
bool ReadMiniTiff(const std::vector<uint8_t>& file, MiniTiffPage& page) {
  if (file.size() < 8) return false;
  const bool be = file[0] == 'M';
  if (!(file[0] == file[1] && (file[0] == 'I' || file[0] == 'M'))) return false;
  Cursor c(file, be);
  if (c.U16(2) != 42) return false;
  const uint32_t ifd = c.U32(4);
  if (!c.Has(ifd, 2)) return false;
  const uint32_t count = c.U16(ifd);
  if (!c.Has(ifd + 2, uint64_t(count) * 12)) return false;
  std::map<uint32_t, std::vector<uint32_t>> tags;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t e = ifd + 2 + uint64_t(i) * 12;
    const uint32_t tag = c.U16(e), type = c.U16(e + 2), n = c.U32(e + 4);
    const uint32_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
    // Types other than SHORT and LONG, and counts above 2^24, are passed over as if the tag were
    // absent, so its fallback applies.
    if (size == 0 || n > (1u << 24)) continue;
    // Up to 4 bytes stand in the entry itself: two SHORTs do, three take 6 bytes and are found
    // through an offset.
    const uint64_t at = uint64_t(size) * n <= 4 ? e + 8 : c.U32(e + 8);
    if (!c.Has(at, uint64_t(size) * n)) return false;
    std::vector<uint32_t> values;
    for (uint32_t k = 0; k < n; ++k)
      values.push_back(size == 2 ? c.U16(at + 2 * k) : c.U32(at + 4 * k));
    // A tag that occurs twice keeps its last values.
    tags[tag] = std::move(values);
  }
  // Gives the first value only, so a bit depth listed once per sample is taken from the first
  // sample.
  auto one = [&](uint32_t tag, uint32_t fallback) {
    auto it = tags.find(tag);
    return it == tags.end() || it->second.empty() ? fallback : it->second[0];
  };
  page.width = one(256, 0);
  page.height = one(257, 0);
  page.bits_per_sample = one(258, 1);
  page.compression = one(259, 1);
  page.photometric = one(262, 0);
  page.fill_order = one(266, 1);
  page.samples_per_pixel = one(277, 1);
  page.rows_per_strip = one(278, page.height);
  page.predictor = one(317, 1);
  page.t4_options = one(292, 0);
  // Looking up a missing tag this way yields an empty list, which the check below turns into a
  // failure.
  const auto& offsets = tags[273];
  const auto& counts = tags[279];
  if (offsets.empty() || offsets.size() != counts.size()) return false;
  page.strips.clear();
  for (size_t s = 0; s < offsets.size(); ++s) {
    if (!c.Has(offsets[s], counts[s])) return false;
    page.strips.emplace_back(file.begin() + offsets[s], file.begin() + offsets[s] + counts[s]);
  }
  return true;
}

std::vector<uint8_t> WriteMiniTiff(const MiniTiffPage& page) {
  struct Entry {
    uint16_t tag, type;
    std::vector<uint32_t> values;
  };
  std::vector<uint32_t> counts;
  for (const auto& s : page.strips) counts.push_back(uint32_t(s.size()));
  // Kept in ascending tag order, as TIFF requires; the optional tags below have higher numbers and
  // are appended in order too. The strip offsets are zeros for now, which reserves their room.
  std::vector<Entry> entries = {
      {256, 4, {page.width}},
      {257, 4, {page.height}},
      {258, 3, std::vector<uint32_t>(page.samples_per_pixel, page.bits_per_sample)},
      {259, 3, {page.compression}},
      {262, 3, {page.photometric}},
      {266, 3, {page.fill_order}},
      {273, 4, std::vector<uint32_t>(page.strips.size(), 0)},
      {277, 3, {page.samples_per_pixel}},
      {278, 4, {page.rows_per_strip ? page.rows_per_strip : page.height}},
      {279, 4, counts},
      {284, 3, {1}},
  };
  if (page.compression == 3) entries.push_back({292, 4, {page.t4_options}});
  if (page.compression == 4) entries.push_back({293, 4, {0}});
  if (page.predictor != 1) entries.push_back({317, 3, {page.predictor}});

  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  Put32(out, 8);
  Put16(out, uint32_t(entries.size()));
  const size_t first_entry = out.size();
  // Room for the entries and a zero offset for the next directory. With the 11 fixed entries the
  // first outlying value starts at 10 + 132 + 4 = 146.
  out.resize(out.size() + entries.size() * 12 + 4, 0);
  size_t offsets_at = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const size_t at = first_entry + i * 12;
    const uint32_t size = e.type == 3 ? 2 : 4;
    out[at] = uint8_t(e.tag);
    out[at + 1] = uint8_t(e.tag >> 8);
    out[at + 2] = uint8_t(e.type);
    Set32(out, at + 4, uint32_t(e.values.size()));
    std::vector<uint8_t> bytes;
    for (uint32_t v : e.values) size == 2 ? Put16(bytes, v) : Put32(bytes, v);
    size_t value_at;
    if (bytes.size() <= 4) {
      value_at = at + 8;
      std::copy(bytes.begin(), bytes.end(), out.begin() + long(value_at));
    } else {
      value_at = out.size();
      Set32(out, at + 8, uint32_t(value_at));
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Remembers where the offsets really stand: inside the entry for a single strip, among the
    // outlying values for several.
    if (e.tag == 273) offsets_at = value_at;
  }
  for (size_t s = 0; s < page.strips.size(); ++s) {
    // Must come before the append, while the end of the file is still the place where this strip
    // will start.
    Set32(out, offsets_at + 4 * s, uint32_t(out.size()));
    out.insert(out.end(), page.strips[s].begin(), page.strips[s].end());
  }
  return out;
}

}  // namespace bwtest
