// The directory layer: the walk over the chain (counting, loading one directory, ending on
// loops and bad offsets) and the tag accessors, in both byte orders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagebase/metadata/tiff_directory.h"
#include "tests/support/tiff_builder.h"

namespace {

using bwtest::TiffBuilder;

// env points at stream in the same object, so Load fills a Loaded in place and it must not be
// moved or copied afterwards.
struct Loaded {
  TMemoryStream stream;
  TTIFFEnv env;
  Integer count = 0;
  bool ok = false;
};

// Walks the chain of the built file from its header's offset and loads directory index.
void Load(const std::vector<uint8_t>& file, Integer index, Loaded& out, Int64 base = 0) {
  out.stream.WriteBuffer(file.data(), Int64(file.size()));
  // The byte order must be set before Get32 below, which decodes by it. 'I' is the first byte of
  // the "II" mark; base is where the TIFF starts in the file.
  out.env.Intel = file[base] == 'I';
  out.env.Stream = &out.stream;
  out.env.StreamBase = base;
  // Bytes 4 to 7 of the header hold the offset of the first directory, counted from the base.
  Byte first[4];
  std::copy(file.begin() + base + 4, file.begin() + base + 8, first);
  out.ok = ReadTiffIFDChain(index, out.env.Get32(first), out.env, out.count);
}

// The parameter is true for big-endian files, as TiffBuilder takes it.
class TiffChain : public ::testing::TestWithParam<bool> {};

TEST_P(TiffChain, CountsEveryDirectoryAndLoadsTheOneAsked) {
  TiffBuilder b(GetParam());
  // Tag 256 holds 100, 101 or 102, so its value tells which directory was loaded.
  for (uint32_t i = 0; i < 3; ++i) b.Page().Short(256, 100 + i).Short(257, 7);
  const auto file = b.Build();
  for (Integer index = 0; index < 3; ++index) {
    Loaded l;
    Load(file, index, l);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.count, 3);
    ASSERT_EQ(l.env.NumTags(), 2);
    EXPECT_EQ(GetTiffTagInteger(l.env, 256, 0), 100 + index);
  }
  // An index one past the last loads nothing, yet the walk still counts the whole chain.
  Loaded beyond;
  Load(file, 3, beyond);
  EXPECT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.count, 3);
  EXPECT_EQ(beyond.env.NumTags(), 0);
  // No directory has index -1, so this is the way to count without loading.
  Loaded count_only;
  Load(file, -1, count_only);
  EXPECT_FALSE(count_only.ok);
  EXPECT_EQ(count_only.count, 3);
}

TEST_P(TiffChain, EndsOnLoopsAndOffsetsOutsideTheStream) {
  struct Case {
    const char* name;
    int next_of_last;  // a page index, or -1 for the literal offset
    uint32_t literal;
    // Both how many pages are built and the count expected, since a bad link must neither add a
    // directory nor lose one.
    Integer pages;
  };
  // In the first case the chain runs 0, 1, 2, 2 and must stop at the repeat with a count of 3.
  // Offset 4 in the last case lies inside the 8-byte header, where no directory can be.
  const Case cases[] = {
      {"last points at itself", 2, 0, 3},
      {"last points back at the first", 0, 0, 3},
      {"last points back at the second", 1, 0, 3},
      {"next offset past the end", -1, 0x7FFFFFF0, 2},
      {"next offset inside the header", -1, 4, 2},
  };
  for (const Case& c : cases) {
    TiffBuilder b(GetParam());
    // The pointers are used after further Page calls, so the builder must keep its directories in
    // place as it grows.
    std::vector<TiffBuilder::Directory*> pages;
    for (Integer i = 0; i < c.pages; ++i) pages.push_back(&b.Page().Short(256, uint32_t(i)));
    if (c.next_of_last >= 0) pages.back()->NextIs(size_t(c.next_of_last));
    else pages.back()->NextOffset(c.literal);
    Loaded l;
    // The last page is the one asked for: the bad link is its own, and it must still load.
    Load(b.Build(), c.pages - 1, l);
    EXPECT_TRUE(l.ok) << c.name;
    EXPECT_EQ(l.count, c.pages) << c.name;
    // The default -1 is no page's value, so a missing tag cannot pass.
    EXPECT_EQ(GetTiffTagInteger(l.env, 256, -1), c.pages - 1) << c.name;
  }
}

TEST_P(TiffChain, DirectoryCutByTheStreamEndIsNotCounted) {
  TiffBuilder b(GetParam());
  b.Page().Short(256, 5).Short(257, 6).Short(258, 8);
  auto file = b.Build();
  // 4 bytes of next offset and 12 of entry. The directory still claims three entries but holds
  // only two.
  file.resize(file.size() - 4 - 12);  // the last entry and the next offset are gone
  Loaded l;
  Load(file, 0, l);
  EXPECT_TRUE(l.ok);
  // Loaded and counted are separate answers: the two whole entries can be used although the
  // directory does not count.
  EXPECT_EQ(l.count, 0);
  ASSERT_EQ(l.env.NumTags(), 2);
  EXPECT_EQ(GetTiffTagInteger(l.env, 257, 0), 6);
}

TEST_P(TiffChain, OffsetsCountFromTheStreamBase) {
  TiffBuilder b(GetParam());
  b.Page().Short(256, 1).Ascii(270, "inside a larger stream");
  b.Page().Short(256, 2);
  const auto tiff = b.Build();
  // Behind a prefix longer than the TIFF, the second page's offset is smaller than the
  // base itself: it is still a sound offset.
  for (const size_t prefix : {size_t(37), tiff.size() + 100}) {
    // An offset used without the base would land among these filler bytes.
    std::vector<uint8_t> file(prefix, 0xEE);
    file.insert(file.end(), tiff.begin(), tiff.end());
    Loaded l;
    Load(file, 0, l, Int64(prefix));
    ASSERT_TRUE(l.ok) << prefix;
    EXPECT_EQ(l.count, 2) << prefix;
    // The text is longer than the four bytes an entry can hold, so it is stored elsewhere and its
    // own offset must have the base added too.
    EXPECT_EQ(GetTiffTagString(l.env, 270, true), "inside a larger stream") << prefix;
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TiffChain, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// Little-endian whatever the byte order of the file, and closed by a two-byte zero. "Q" comes to
// four bytes: 51 00 00 00.
std::vector<uint8_t> Utf16Le(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// A float's or a double's bits in the file's byte order.
template <class F>
std::vector<uint8_t> Bits(const TiffBuilder& b, F value) {
  // A float fills only the first four bytes of bits, which are its low half on a little-endian
  // host; Put takes the value from there.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  std::vector<uint8_t> out;
  b.Put(out, bits, int(sizeof value));
  return out;
}

// One directory with tags 1000 to 1025 and no gaps, so a tag's position is its number less 1000.
// It mixes sound entries with ones whose count, type or offset is bad.
class TiffAccessors : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    TiffBuilder b(GetParam());
    std::vector<uint8_t> far_away;
    // Used as an entry's four value bytes, this is an offset far outside the stream.
    b.Put(far_away, 0x7FFFFFF0, 4);
    // Ten characters with the inner NUL, and the literal's own terminator as the eleventh.
    const std::string cut("text\0after", 11);
    // Raw states type and count freely, so they need not fit the bytes given. Tag 1014 claims
    // 0x40000000 LONGs: times 4 that is 2^32, which is 0 in 32 bits, so a size check in 32-bit
    // arithmetic would let it through. Tag 1024 stores 0xFFFE as type 8, a signed short, which is
    // -2.
    b.Page()
        .Bytes(1000, {7})
        .Bytes(1001, {1, 2, 3, 4, 5, 6})
        .Short(1002, 0xBEEF)
        .Shorts(1003, {11, 22})
        .Shorts(1004, {1, 2, 3, 65535})
        .Long(1005, 0x12345678)
        .Longs(1006, {10, 20, 30})
        .Rational(1007, 300, 1)
        .Rationals(1008, {{1, 2}, {3, 0}, {-10, 4}}, 10)
        .Raw(1009, 2, 11, std::vector<uint8_t>(cut.begin(), cut.end()))
        .Ascii(1010, "ab")
        .Raw(1011, 7, 4, {'A', 'B', 'C', 'D'})
        .Raw(1012, 2, 0x100000, far_away)
        .Bytes(1013, Utf16Le(u"H\u00e9llo"))
        .Raw(1014, 4, 0x40000000, far_away)
        .Raw(1015, 5, 1, far_away)
        .Longs(1016, {0x400}, 13)
        .Bytes(1017, Utf16Le(u"Q"))
        .Raw(1018, 7, 1, {3})
        .Rational(1019, 1, 2766694112)
        .Rationals(1020, {{0, 0}, {5, 0}, {7, 2}})
        .Raw(1021, 3, 0, {})
        .Raw(1022, 11, 1, Bits(b, 2.5f))
        .Raw(1023, 12, 1, Bits(b, -0.125))
        .Shorts(1024, {0xFFFE}, 8)
        .Raw(1025, 4, 0, {});
    const auto file = b.Build();
    stream_.WriteBuffer(file.data(), Int64(file.size()));
    env_.Intel = !GetParam();
    env_.Stream = &stream_;
    Integer count = 0;
    Byte first[4];
    std::copy(file.begin() + 4, file.begin() + 8, first);
    // A fatal failure in SetUp keeps the test body from running on an empty directory.
    ASSERT_TRUE(ReadTiffIFDChain(0, env_.Get32(first), env_, count));
  }

  // env_ points at stream_, which is declared first and so destroyed last.
  TMemoryStream stream_;
  TTIFFEnv env_;
};

TEST_P(TiffAccessors, FindAndCount) {
  // 0 is a valid position; absence is -1.
  EXPECT_EQ(FindTiffTag(env_, 1000), 0);
  EXPECT_EQ(FindTiffTag(env_, 1006), 6);
  EXPECT_EQ(FindTiffTag(env_, 999), -1);
  EXPECT_EQ(GetTiffTagCount(env_, 1004), 4u);
  EXPECT_EQ(GetTiffTagCount(env_, 999), 0u);
}

TEST_P(TiffAccessors, Integers) {
  struct Case { Word tag; Integer index; Integer expected; };
  // index -1: the inline value through GetTiffTagInteger.
  const Case cases[] = {
      {1000, -1, 7},      {1002, -1, 0xBEEF}, {1005, -1, 0x12345678}, {1003, -1, 11},
      {999, -1, -5},      {1003, 0, 11},      {1003, 1, 22},          {1003, 2, -5},
      {1004, 0, 1},       {1004, 3, 65535},   {1004, 4, -5},          {1002, 0, 0xBEEF},
      {1005, 0, 0x12345678}, {1006, 0, 10},   {1006, 2, 30},          {1006, 3, -5},
      {1016, 0, 0x400},   {1000, 0, -5},      {1007, 0, -5},          {999, 0, -5},
      // One UNDEFINED byte (an EXIF file source) is its first byte in either byte order.
      {1018, -1, 3},
      // An entry of no values holds none, whatever its value field says.
      {1021, -1, -5},     {1025, -1, -5},
  };
  for (const Case& c : cases) {
    const Integer got = c.index < 0 ? GetTiffTagInteger(env_, c.tag, -5)
                                    : GetTiffTagIntegerIndexed(env_, c.tag, c.index, -5);
    EXPECT_EQ(got, c.expected) << "tag " << c.tag << " index " << c.index;
  }
}

TEST_P(TiffAccessors, Rationals) {
  EXPECT_DOUBLE_EQ(GetTiffTagRational(env_, 1007, -1), 300);
  EXPECT_DOUBLE_EQ(GetTiffTagRational(env_, 999, -1), -1);
  EXPECT_DOUBLE_EQ(GetTiffTagRationalIndexed(env_, 1008, 0, -1), 0.5);
  // 3/0 gives the numerator here, while GetTiffTagNumber refuses a zero denominator.
  EXPECT_DOUBLE_EQ(GetTiffTagRationalIndexed(env_, 1008, 1, -1), 3);  // zero denominator
  // Type 10 has signed terms: -10/4.
  EXPECT_DOUBLE_EQ(GetTiffTagRationalIndexed(env_, 1008, 2, -1), -2.5);
  EXPECT_DOUBLE_EQ(GetTiffTagRationalIndexed(env_, 1008, 3, -1), -1);
  EXPECT_DOUBLE_EQ(GetTiffTagRational(env_, 1015, -7), -7);  // value outside the stream
  EXPECT_DOUBLE_EQ(GetTiffTagRationalIndexed(env_, 1015, 0, -7), -7);
  // A RATIONAL's terms are unsigned: a denominator of 2^31 or more keeps a tiny value tiny.
  EXPECT_DOUBLE_EQ(GetTiffTagRational(env_, 1019, -1), 1 / 2766694112.0);
}

// Each element as the number its type states, and no number where it states none: a
// rational 0/0 or n/0, an entry of no values, a type that holds characters.
TEST_P(TiffAccessors, Numbers) {
  struct Case {
    Word tag;
    Integer index;
    bool stated;
    Double value;
  };
  // Unlike the indexed integer accessor, this one takes BYTE elements as well as floats and signed
  // types. Text (1009) and UNDEFINED (1011) state no number, and a negative index is refused.
  const Case cases[] = {
      {1007, 0, true, 300},    {1008, 0, true, 0.5},   {1008, 2, true, -2.5}, {1008, 3, false, 0},
      {1019, 0, true, 1 / 2766694112.0},               {1020, 0, false, 0},   {1020, 1, false, 0},
      {1020, 2, true, 3.5},    {1000, 0, true, 7},     {1001, 5, true, 6},    {1002, 0, true, 0xBEEF},
      {1003, 1, true, 22},     {1004, 3, true, 65535}, {1005, 0, true, 0x12345678},
      {1006, 2, true, 30},     {1022, 0, true, 2.5},   {1023, 0, true, -0.125}, {1024, 0, true, -2},
      {1021, 0, false, 0},     {1009, 0, false, 0},    {1011, 0, false, 0},   {1015, 0, false, 0},
      {999, 0, false, 0},      {1007, -1, false, 0},
  };
  for (const Case& c : cases) {
    // On failure the accessor must leave value alone; the preset -99 shows whether it did.
    Double value = -99;
    EXPECT_EQ(GetTiffTagNumber(env_, c.tag, c.index, value), c.stated) << "tag " << c.tag << " index " << c.index;
    EXPECT_DOUBLE_EQ(value, c.stated ? c.value : -99) << "tag " << c.tag << " index " << c.index;
  }
}

TEST_P(TiffAccessors, IntegerArrays) {
  EXPECT_EQ(GetTiffTagIntegerArray(env_, 1004), (std::vector<Cardinal>{1, 2, 3, 65535}));
  EXPECT_EQ(GetTiffTagIntegerArray(env_, 1003), (std::vector<Cardinal>{11, 22}));
  EXPECT_EQ(GetTiffTagIntegerArray(env_, 1006), (std::vector<Cardinal>{10, 20, 30}));
  // A single value stored inline gives an array of one.
  EXPECT_EQ(GetTiffTagIntegerArray(env_, 1005), (std::vector<Cardinal>{0x12345678}));
  // The result is empty, not the part that could be read.
  EXPECT_TRUE(GetTiffTagIntegerArray(env_, 1014).empty());  // more elements than the stream holds
  EXPECT_TRUE(GetTiffTagIntegerArray(env_, 999).empty());
}

TEST_P(TiffAccessors, RawData) {
  EXPECT_EQ(GetTiffTagRawData(env_, 1000), (std::vector<Byte>{7}));
  EXPECT_EQ(GetTiffTagRawData(env_, 1001), (std::vector<Byte>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(GetTiffTagRawData(env_, 1011), (std::vector<Byte>{'A', 'B', 'C', 'D'}));
  // Multi-byte values come in the file's byte order.
  const std::vector<Byte> shorts = GetTiffTagRawData(env_, 1004);
  ASSERT_EQ(shorts.size(), 8u);
  // The first element is 1, so its bytes are 00 01 in a big-endian file and 01 00 in a
  // little-endian one.
  EXPECT_EQ(shorts[0], GetParam() ? 0 : 1);
  EXPECT_EQ(shorts[1], GetParam() ? 1 : 0);
  EXPECT_TRUE(GetTiffTagRawData(env_, 1014).empty());
  EXPECT_TRUE(GetTiffTagRawData(env_, 999).empty());
}

TEST_P(TiffAccessors, Strings) {
  // true ends the text at the first NUL; false returns every byte the count covers, terminators
  // included.
  EXPECT_EQ(GetTiffTagString(env_, 1009, true), "text");
  EXPECT_EQ(GetTiffTagString(env_, 1009, false), std::string("text\0after", 11));
  EXPECT_EQ(GetTiffTagString(env_, 1010, true), "ab");
  EXPECT_EQ(GetTiffTagString(env_, 1010, false), std::string("ab\0", 3));
  // Four bytes with no NUL among them: the count alone ends the text.
  EXPECT_EQ(GetTiffTagMiniString(env_, 1011, true), "ABCD");
  EXPECT_EQ(GetTiffTagMiniString(env_, 1010, true), "ab");
  EXPECT_EQ(GetTiffTagString(env_, 1012, true), "");  // longer than any text tag may be
  EXPECT_EQ(GetTiffTagString(env_, 999, true), "");
  // The bytes are the same in both runs, so the accessor must read them as little-endian even in a
  // big-endian file.
  EXPECT_EQ(GetTiffTagWideString(env_, 1013), "H\u00e9llo");
  // This one fits in the entry's value field, so it is read from there and not through an offset.
  EXPECT_EQ(GetTiffTagWideString(env_, 1017), "Q");
  EXPECT_EQ(GetTiffTagWideString(env_, 999), "");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TiffAccessors, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
