/*
 * Turns a list of marks into the bytes of an annotation tag, with numbers in little-endian order.
 * EveryKind supplies sample marks and Build lays them out in turn: for each, a fixed 164-byte
 * record from Attributes, then the named blocks its fields call for, then its group and index.
 * NamedBlock frames the data that Dib, Zstring or Build itself prepares. Build appends to one
 * growing vector, so the order of the calls is the order of the bytes.
 */
#include "tests/support/annotation_fixtures.h"

#include <cstring>

namespace annotfix {

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Poke32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The 12 counts the eight name bytes and the four size bytes that follow. A name must not exceed
// eight characters: "OiAnoDat" fills the field with no terminator, while shorter ones are padded
// with zeros.
void NamedBlock(std::vector<uint8_t>& out, uint32_t record, const char* name, const std::vector<uint8_t>& data) {
  Put32(out, record);
  Put32(out, 12);
  char padded[8] = {};
  std::memcpy(padded, name, std::strlen(name));
  out.insert(out.end(), padded, padded + 8);
  Put32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> Zstring(const std::string& s) {
  std::vector<uint8_t> b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// Every byte of the record gets a value of its own first, so that a field the reader or
// writer drops shows as a changed byte.
std::vector<uint8_t> Attributes(const Mark& m, size_t index) {
  std::vector<uint8_t> a(164);
  // The factor 7 is odd, so no two of the 164 positions share a value modulo 256, and 13 shifts
  // the pattern from mark to mark. Bytes not written below, such as 32 to 35 and 120 to 163, keep
  // it.
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7 + index * 13 + 1);
  Poke32(a, 0, m.type);
  Poke32(a, 4, uint32_t(m.left));
  Poke32(a, 8, uint32_t(m.top));
  Poke32(a, 12, uint32_t(m.right));
  Poke32(a, 16, uint32_t(m.bottom));
  std::memcpy(&a[20], m.colour1, 3);
  std::memcpy(&a[24], m.colour2, 3);
  Poke32(a, 28, m.highlighting ? 1 : 0);
  Poke32(a, 36, m.line_size);
  Poke32(a, 48, uint32_t(m.font_height));  // the font record starts at 48
  Poke32(a, 64, 700);                       // weight
  a[68] = 1, a[69] = 0, a[70] = 0;          // italic, underline, strike-out
  // Copying at most 31 of the 32 bytes leaves a terminating zero even for a long face name.
  std::memset(&a[76], 0, 32);
  std::memcpy(&a[76], m.face.data(), std::min<size_t>(m.face.size(), 31));
  Poke32(a, 116, 0xFFFFFFFFu);  // visible
  return a;
}

std::vector<uint8_t> Dib(const Mark& m) {
  // Rows are padded to a multiple of four bytes: a width of 4 takes 12, a width of 5 takes 15
  // padded to 16.
  const size_t row = (size_t(m.picture_width) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> d(40, 0);
  Poke32(d, 0, 40);
  Poke32(d, 4, uint32_t(m.picture_width));
  Poke32(d, 8, uint32_t(m.picture_height));
  d[12] = 1;
  d[14] = 24;
  Poke32(d, 20, uint32_t(row * size_t(m.picture_height)));
  Poke32(d, 24, 7874);  // 200 dots per inch
  Poke32(d, 28, 7874);
  for (int y = 0; y < m.picture_height; ++y) {
    std::vector<uint8_t> r(row, 0);
    for (int x = 0; x < m.picture_width; ++x) std::memcpy(&r[size_t(x) * 3], m.picture_colour, 3);
    d.insert(d.end(), r.begin(), r.end());
  }
  return d;
}

}  // namespace

std::vector<Mark> EveryKind() {
  std::vector<Mark> v;
  Mark picture{.type = 1, .left = 10, .top = 10, .right = 50, .bottom = 40, .rotation = true};
  picture.picture_width = 4, picture.picture_height = 3;
  picture.picture_colour[0] = 200, picture.picture_colour[1] = 20, picture.picture_colour[2] = 10;
  v.push_back(picture);
  v.push_back({.type = 2, .left = 60, .top = 10, .right = 90, .bottom = 30, .file_name = "scans\\p\xE9" "ge-1.tif", .rotation = true});
  Mark line{.type = 3, .left = 100, .top = 10, .right = 180, .bottom = 50, .line_size = 3};
  line.colour1[0] = 255;
  // Points count from the mark's left top corner: (80, 40) added to 100 and 10 reaches right 180
  // and bottom 50.
  line.points = {{0, 0}, {80, 40}};
  v.push_back(line);
  Mark freehand{.type = 4, .left = 10, .top = 60, .right = 70, .bottom = 100, .highlighting = true, .line_size = 5};
  freehand.colour1[1] = 200;
  freehand.points = {{0, 0}, {15, 40}, {30, 5}, {45, 40}, {60, 0}};
  v.push_back(freehand);
  Mark hollow{.type = 5, .left = 80, .top = 60, .right = 120, .bottom = 90, .line_size = 2};
  hollow.colour1[2] = 180;
  v.push_back(hollow);
  Mark filled{.type = 6, .left = 130, .top = 60, .right = 190, .bottom = 80, .highlighting = true};
  filled.colour1[0] = 30, filled.colour1[1] = 220, filled.colour1[2] = 250;
  v.push_back(filled);
  const char* texts[] = {"Typed note\r\nsecond line", "From a file", "APPROVED", "Call the author\r\nr\xE9sum\xE9"};
  for (uint32_t t = 7; t <= 10; ++t) {
    // Each text mark is 40 wide and starts 45 after the one before, so types 7 to 10 start at 10,
    // 55, 100 and 145.
    Mark m{.type = t, .left = 10 + int32_t(t - 7) * 45, .top = 110, .right = 50 + int32_t(t - 7) * 45, .bottom = 150};
    m.font_height = -97;  // 13 points at the stored scale
    m.face = "DejaVu Sans";
    m.text = texts[t - 7];
    m.colour1[0] = 180, m.colour1[1] = 255, m.colour1[2] = 255;
    m.colour2[2] = 120;
    v.push_back(m);
  }
  v.push_back({.type = 12, .left = 0, .top = 0, .right = 200, .bottom = 160, .rotation = true});
  return v;
}

std::vector<uint8_t> Build(const std::vector<Mark>& marks) {
  std::vector<uint8_t> out;
  Put32(out, 0);
  Put32(out, 1);
  NamedBlock(out, 2, "OiGroup", Zstring("0"));
  NamedBlock(out, 2, "OiIndex", Zstring("1"));
  for (size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    Put32(out, 5);
    Put32(out, 164);
    const std::vector<uint8_t> a = Attributes(m, i);
    out.insert(out.end(), a.begin(), a.end());
    if (m.rotation) {
      std::vector<uint8_t> r;
      for (uint32_t v : {1u, 1000u, 300u, 300u, 300u, 300u, 0u, 0u}) Put32(r, v);
      // Eight values make 32 bytes; the other 24 of the 56 are zero.
      r.resize(56, 0);
      NamedBlock(out, 6, "OiAnoDat", r);
    }
    if (m.picture_width > 0) NamedBlock(out, 6, "OiDIB", Dib(m));
    if (!m.file_name.empty()) NamedBlock(out, 6, "OiFilNam", Zstring(m.file_name));
    if (!m.points.empty()) {
      std::vector<uint8_t> p;
      Put32(p, uint32_t(m.points.size()));
      Put32(p, uint32_t(m.points.size()));
      for (auto [x, y] : m.points) Put32(p, uint32_t(x)), Put32(p, uint32_t(y));
      NamedBlock(out, 6, "OiAnoDat", p);
    }
    // The stated size leaves out the closing zero: "APPROVED" states 8 and gives a block of 16 + 8
    // + 1 = 25 bytes. An empty text still gets its block.
    if (m.type >= 7 && m.type <= 10) {
      std::vector<uint8_t> t;
      for (uint32_t v : {0u, 1000u, m.text_scale, uint32_t(m.text.size())}) Put32(t, v);
      t.insert(t.end(), m.text.begin(), m.text.end());
      t.push_back(0);
      NamedBlock(out, 6, "OiAnText", t);
    }
    NamedBlock(out, 6, "OiGroup", Zstring("0"));
    NamedBlock(out, 6, "OiIndex", Zstring(std::to_string(i)));
  }
  return out;
}

}  // namespace annotfix
