// TIFF LZW: round trips, streaming equivalences, the code-width switch points, corrupt
// strips, and exchange of strips with libtiff's own coder.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codecs/photo/lzw/lzw.h"
#include "tests/support/mini_tiff.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<Byte>;

// Few distinct values make long strings and fill the table; many make short ones.
Bytes RandomBytes(size_t n, int alphabet, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, alphabet - 1);
  Bytes out(n);
  for (Byte& b : out) b = Byte(pick(rng));
  return out;
}

Bytes Encode(const std::vector<Bytes>& parts) {
  TMemoryStream out;
  void* id = nullptr;
  const Byte none = 0;  // an empty part still needs a pointer: nullptr ends the stream
  for (const Bytes& p : parts) TiffLzwEncode(p.empty() ? &none : p.data(), Integer(p.size()), out, id);
  TiffLzwEncode(nullptr, 0, out, id);
  return out.Release();
}

// Decodes lines of line_size bytes until count bytes are out; empty on a decoder error.
Bytes Decode(const Bytes& strip, size_t count, size_t line_size, int fill_order = 1) {
  Bytes out;
  void* id = nullptr;
  while (out.size() < count) {
    const size_t n = std::min(line_size, count - out.size());
    Byte* line = TiffLzwDecode(strip.data(), Integer(strip.size()), Integer(n), id, fill_order);
    if (!line) {
      out.clear();
      break;
    }
    out.insert(out.end(), line, line + n);
  }
  TiffLzwDecode(nullptr, 0, 0, id, fill_order);
  return out;
}

// Codes as a TIFF reader sees them, widening one code early at 511, 1023 and 2047.
struct CodeWalk {
  std::vector<int> codes;
  std::vector<size_t> widen_at;  // indexes of the first code read at each new width
  size_t bits_used = 0;
};

CodeWalk WalkCodes(const Bytes& strip) {
  CodeWalk walk;
  int width = 9, next_free = 258;
  bool after_clear = true;
  size_t pos = 0;
  while (pos + size_t(width) <= strip.size() * 8) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++pos) code = code << 1 | ((strip[pos / 8] >> (7 - pos % 8)) & 1);
    walk.codes.push_back(code);
    if (code == 257) break;
    if (code == 256) {
      width = 9, next_free = 258, after_clear = true;
      continue;
    }
    if (!after_clear && ++next_free == (1 << width) - 1 && width < 12) {
      ++width;
      walk.widen_at.push_back(walk.codes.size());
    }
    after_clear = false;
  }
  walk.bits_used = pos;
  return walk;
}

Bytes PackCodes(const std::vector<std::pair<int, int>>& codes_and_widths) {
  Bytes out;
  uint32_t acc = 0;
  int held = 0;
  for (auto [code, width] : codes_and_widths) {
    acc = acc << width | uint32_t(code);
    held += width;
    while (held >= 8) out.push_back(Byte(acc >> (held -= 8)));
  }
  if (held) out.push_back(Byte(acc << (8 - held)));
  return out;
}

struct RoundTripCase {
  size_t size;
  int alphabet;
};

class TiffLzwRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TiffLzwRoundTrip, DecodesWhatWasEncoded) {
  const auto [size, alphabet] = GetParam();
  const Bytes data = RandomBytes(size, alphabet, unsigned(size * 31 + alphabet));
  const Bytes strip = Encode({data});
  EXPECT_EQ(Decode(strip, data.size(), data.size()), data);
  EXPECT_EQ(Decode(strip, data.size(), 97), data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TiffLzwRoundTrip,
                         ::testing::Values(RoundTripCase{1, 256}, RoundTripCase{2, 2},
                                           RoundTripCase{1000, 256}, RoundTripCase{70000, 2},
                                           RoundTripCase{200000, 16}, RoundTripCase{300000, 256},
                                           RoundTripCase{100000, 1}));

TEST(TiffLzwDecode, LinesChangedByTheCallerLeaveLaterLinesAlone) {
  // The caller undoes the predictor in the lines it is handed; strings that recur in later
  // lines must still decode to the bytes of the strip, across short and long lines.
  for (const size_t line_size : {size_t(97), size_t(5000), size_t(40000)}) {
    SCOPED_TRACE(line_size);
    const Bytes data = RandomBytes(300000, 3, 7);
    const Bytes strip = Encode({data});
    Bytes out;
    void* id = nullptr;
    while (out.size() < data.size()) {
      const size_t n = std::min(line_size, data.size() - out.size());
      Byte* line = TiffLzwDecode(strip.data(), Integer(strip.size()), Integer(n), id, 1);
      ASSERT_NE(line, nullptr);
      out.insert(out.end(), line, line + n);
      for (size_t i = 0; i < n; ++i) line[i] = Byte(~line[i]);
    }
    TiffLzwDecode(nullptr, 0, 0, id, 1);
    EXPECT_EQ(out, data);
  }
}

TEST(TiffLzwEncode, ChunkedCallsGiveTheWholeBufferStream) {
  const Bytes data = RandomBytes(50000, 7, 5);
  const Bytes whole = Encode({data});
  const Bytes chunked = Encode({Bytes(data.begin(), data.begin() + 1),
                                Bytes(data.begin() + 1, data.begin() + 20011),
                                Bytes(data.begin() + 20011, data.end())});
  EXPECT_EQ(chunked, whole);
}

TEST(TiffLzwEncode, EmptyInputGivesClearAndEndCodes) {
  const CodeWalk walk = WalkCodes(Encode({Bytes{}}));
  EXPECT_EQ(walk.codes, (std::vector<int>{256, 257}));
}

TEST(TiffLzwEncode, StartsWithClearAndWidensAt511_1023_2047) {
  const Bytes strip = Encode({RandomBytes(40000, 256, 11)});
  const CodeWalk walk = WalkCodes(strip);
  ASSERT_GE(walk.codes.size(), 2u);
  EXPECT_EQ(walk.codes.front(), 256);
  EXPECT_EQ(walk.codes.back(), 257);
  // The reader widening at those points consumed the stream exactly: only padding is left.
  EXPECT_LT(strip.size() * 8 - walk.bits_used, 8u);
  // Random bytes barely repeat, so the first table is full within 4,096 codes: the widths
  // grow at codes 1 + (511 - 258) + 1 and so on.
  ASSERT_GE(walk.widen_at.size(), 3u);
  EXPECT_EQ(walk.widen_at[0], 255u);
  EXPECT_EQ(walk.widen_at[1], 767u);
  EXPECT_EQ(walk.widen_at[2], 1791u);
}

TEST(TiffLzwDecode, WidthSwitchesAt511_1023_2047) {
  // Literal codes only: each after the first adds one entry, so the code at index k is read
  // at the width the table has after k - 1 additions.
  std::vector<std::pair<int, int>> codes = {{256, 9}};
  Bytes expected;
  int next_free = 258, width = 9;
  for (int k = 0; k < 3000; ++k) {
    const int c = (k * 37) & 0xFF;
    codes.push_back({c, width});
    expected.push_back(Byte(c));
    if (k > 0 && ++next_free == (1 << width) - 1 && width < 12) ++width;
  }
  codes.push_back({257, width});
  EXPECT_EQ(Decode(PackCodes(codes), expected.size(), 123), expected);
}

TEST(TiffLzwDecode, CodeAboveNextFreeIsAnError) {
  // After the clear the next free code is 258; 300 names no string.
  const Bytes strip = PackCodes({{256, 9}, {65, 9}, {300, 9}, {66, 9}, {257, 9}});
  void* id = nullptr;
  EXPECT_EQ(TiffLzwDecode(strip.data(), Integer(strip.size()), 3, id, 1), nullptr);
  TiffLzwDecode(nullptr, 0, 0, id, 1);
}

TEST(TiffLzwDecode, CodeAfterClearAboveLiteralsIsAnError) {
  const Bytes strip = PackCodes({{256, 9}, {258, 9}, {257, 9}});
  EXPECT_TRUE(Decode(strip, 2, 2).empty());
}

TEST(TiffLzwDecode, RepeatedClearCodesAreSkipped) {
  // A clear code is no string: taken as one it would overwrite the byte before it.
  const Bytes strip = PackCodes({{256, 9}, {65, 9}, {256, 9}, {256, 9}, {66, 9}, {67, 9}, {258, 9}, {257, 9}});
  EXPECT_EQ(Decode(strip, 5, 5), (Bytes{'A', 'B', 'C', 'B', 'C'}));
}

TEST(TiffLzwDecode, StripEndingBeforeTheLineIsAnError) {
  const Bytes data = RandomBytes(5000, 256, 3);
  Bytes strip = Encode({data});
  // An end code in time gives a short line; a cut strip runs out of codes.
  EXPECT_TRUE(Decode(strip, 5001, 5001).empty());
  strip.resize(strip.size() / 2);
  EXPECT_TRUE(Decode(strip, data.size(), 100).empty());
  // The lines before the cut are still returned.
  void* id = nullptr;
  Byte* line = TiffLzwDecode(strip.data(), Integer(strip.size()), 100, id, 1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Bytes(line, line + 100), Bytes(data.begin(), data.begin() + 100));
  TiffLzwDecode(nullptr, 0, 0, id, 1);
}

TEST(TiffLzwDecode, FillOrderTwoReadsBitReversedBytes) {
  const Bytes data = RandomBytes(20000, 5, 8);
  Bytes strip = Encode({data});
  for (Byte& b : strip) {
    Byte r = 0;
    for (int i = 0; i < 8; ++i) r |= Byte(((b >> i) & 1) << (7 - i));
    b = r;
  }
  EXPECT_EQ(Decode(strip, data.size(), 333, 2), data);
}

// --- exchange with libtiff ---

class TiffLzwLibtiff : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"tiffcp", bwtest::kConvert}));
  }
  std::string MakeTiff(const std::string& name, const std::string& options) {
    const std::string path = dir_.file(name);
    const auto r = bwtest::Run(std::string(bwtest::kConvert) + " -size 157x61 plasma:fractal -seed 4 " +
                                   options + " " + bwtest::Quote(path),
                               true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return path;
  }
  bwtest::MiniTiffPage Tiffcp(const std::string& in, const std::string& options) {
    const std::string out = dir_.file("cp" + std::to_string(++count_) + ".tif");
    const auto r = bwtest::Run("tiffcp " + options + " " + bwtest::Quote(in) + " " + bwtest::Quote(out), true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    bwtest::MiniTiffPage page;
    EXPECT_TRUE(bwtest::ReadMiniTiff(bwtest::ReadFileBytes(out), page));
    return page;
  }
  static Bytes Joined(const bwtest::MiniTiffPage& page) {
    Bytes all;
    for (const auto& s : page.strips) all.insert(all.end(), s.begin(), s.end());
    return all;
  }
  bwtest::TempDir dir_;
  int count_ = 0;
};

TEST_F(TiffLzwLibtiff, LibtiffStripsDecodeToLibtiffBytes) {
  const std::string source = MakeTiff("src.tif", "-depth 8 -compress none");
  for (const char* fill : {"", "-f lsb2msb"}) {
    SCOPED_TRACE(fill);
    const auto lzw = Tiffcp(source, std::string("-c lzw -r 16 ") + fill);
    const auto plain = Tiffcp(source, "-c none -r 16");
    ASSERT_EQ(lzw.compression, 5u);
    ASSERT_EQ(lzw.strips.size(), plain.strips.size());
    ASSERT_GT(lzw.strips.size(), 1u);
    const size_t row = plain.RowBytes();
    for (size_t s = 0; s < lzw.strips.size(); ++s)
      EXPECT_EQ(Decode(lzw.strips[s], row * lzw.RowsInStrip(s), row, int(lzw.fill_order)), plain.strips[s])
          << "strip " << s;
  }
}

TEST_F(TiffLzwLibtiff, OurStripsDecodeInLibtiff) {
  const auto plain = Tiffcp(MakeTiff("src.tif", "-depth 8 -compress none"), "-c none -r 61");
  bwtest::MiniTiffPage page = plain;
  page.compression = 5;
  page.strips.clear();
  const size_t row = plain.RowBytes();
  const Bytes pixels = Joined(plain);
  for (size_t y = 0; y < plain.height; y += 20) {
    std::vector<Bytes> rows;
    for (size_t r = y; r < std::min<size_t>(y + 20, plain.height); ++r)
      rows.emplace_back(pixels.begin() + long(r * row), pixels.begin() + long((r + 1) * row));
    page.strips.push_back(Encode(rows));
  }
  page.rows_per_strip = 20;
  const std::string ours = dir_.file("ours.tif");
  bwtest::WriteFileBytes(ours, bwtest::WriteMiniTiff(page));
  EXPECT_EQ(Joined(Tiffcp(ours, "-c none -r 61")), pixels);
}

}  // namespace
