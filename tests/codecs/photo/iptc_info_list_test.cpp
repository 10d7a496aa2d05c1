// IPTC datasets: the list's operations, the standard buffer and its parsing of any bytes,
// and exchange with exiftool through the APP13 segment of real JPEG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "imagebase/metadata/iptc_info_list.h"
#include "imagebase/metadata/marker_list.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;

// Copies by the string's length, so zero bytes inside it are kept as long as the string was built
// with an explicit length.
std::vector<Byte> Bytes(const std::string& s) { return std::vector<Byte>(s.begin(), s.end()); }

// With the header the datasets are wrapped as a Photoshop resource, ready for an APP13. Without it
// they stand bare.
std::vector<Byte> Standard(const TPxIPTCInfoList& list, bool header) { return list.SaveToStandardBuffer(header); }

bool Load(TPxIPTCInfoList& list, const std::vector<Byte>& b) {
  return list.LoadFromStandardBuffer(b.data(), Integer(b.size()));
}

// A bare buffer gets a version 2 dataset at its front when the list has no usable version of its
// own. The form with the header adds nothing, and a version that the list holds is written
// unchanged, in its own place.
TEST(IptcInfoList, TheRecordVersionIsWrittenAsTheListHoldsIt) {
  TPxIPTCInfoList empty;
  // An empty list gives no bytes in either form, neither a header around nothing nor a lone
  // version.
  EXPECT_TRUE(Standard(empty, true).empty());
  EXPECT_TRUE(Standard(empty, false).empty());
  struct Item {
    Integer record, dataset;
    std::string data;
  };
  // Each dataset is the marker 0x1C, the record, the dataset number, a length of two bytes with
  // the high one first, and the data. The version's data is itself a two-byte number, here 2 or 4.
  const std::vector<Byte> version2 = {0x1C, 2, 0, 0, 2, 0, 2}, version4 = {0x1C, 2, 0, 0, 2, 0, 4},
                          caption = {0x1C, 2, 120, 0, 1, 'c'}, charset = {0x1C, 1, 90, 0, 3, 0x1B, '%', 'G'};
  const auto join = [](std::initializer_list<std::vector<Byte>> parts) {
    std::vector<Byte> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const struct {
    const char* what;
    std::vector<Item> items;
    bool header;
    std::vector<Byte> datasets;  // after the header, without the pad byte
  } cases[] = {
      {"version 4, with header", {{2, 0, std::string("\0\4", 2)}, {2, 120, "c"}}, true, join({version4, caption})},
      {"version 4, bare", {{2, 0, std::string("\0\4", 2)}, {2, 120, "c"}}, false, join({version4, caption})},
      {"version 2 alone, with header", {{2, 0, std::string("\0\2", 2)}}, true, version2},
      {"version 2 alone, bare", {{2, 0, std::string("\0\2", 2)}}, false, version2},
      {"after the envelope, with header",
       {{1, 90, "\x1B%G"}, {2, 0, std::string("\0\4", 2)}, {2, 120, "c"}},
       true,
       join({charset, version4, caption})},
      {"after the envelope, bare",
       {{1, 90, "\x1B%G"}, {2, 0, std::string("\0\4", 2)}, {2, 120, "c"}},
       false,
       join({charset, version4, caption})},
      {"no version, with header", {{2, 120, "c"}}, true, caption},
      {"no version, bare", {{2, 120, "c"}}, false, join({version2, caption})},
      {"an empty version counts as none, bare", {{2, 0, ""}, {2, 120, "c"}}, false, join({version2, caption})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case, filled in the order given, because the order of the datasets is
    // part of what is compared.
    TPxIPTCInfoList list;
    for (const Item& item : c.items)
      list.AddBufferItem(item.record, item.dataset, item.data.data(), Integer(item.data.size()));
    const std::vector<Byte> b = Standard(list, c.header);
    // The header takes 26 bytes: 14 for the signature with its zero, 4 for 8BIM, 2 for the
    // resource number, 2 for an empty name and 4 for the size.
    const size_t start = c.header ? 26 : 0;
    // Fatal, since the iterators below would otherwise run past the end of a short buffer.
    ASSERT_GE(b.size(), start);
    if (c.header) {
      // The explicit length of 14 keeps the closing zero in the comparison; without it the string
      // would stop at 13 characters.
      EXPECT_EQ(std::string(b.begin(), b.begin() + 14), std::string("Photoshop 3.0\0", 14));
      EXPECT_EQ(std::vector<Byte>(b.begin() + 14, b.begin() + 22), (std::vector<Byte>{'8', 'B', 'I', 'M', 4, 4, 0, 0}));
      const size_t size = c.datasets.size();
      // The size has its high byte first and counts the datasets without the pad byte, so a reader
      // does not take the pad for data.
      EXPECT_EQ(std::vector<Byte>(b.begin() + 22, b.begin() + 26),
                (std::vector<Byte>{Byte(size >> 24), Byte(size >> 16), Byte(size >> 8), Byte(size)}));
      EXPECT_EQ(b.size(), start + size + size % 2);
    } else {
      EXPECT_EQ(b.size(), c.datasets.size());
    }
    // The end is capped at the buffer's size, so missing bytes show up as a difference and not as
    // an invalid iterator.
    EXPECT_EQ(std::vector<Byte>(b.begin() + long(start), b.begin() + long(std::min(b.size(), start + c.datasets.size()))),
              c.datasets);
  }
}

TEST(IptcInfoList, OddDatasetBytesArePaddedButTheResourceSizeIsNot) {
  TPxIPTCInfoList list;
  list.AddStringItem(2, 120, std::string(28, 'c'));  // 5 + 28 = 33 dataset bytes
  const auto b = Standard(list, true);
  // The 26 header bytes and 33 dataset bytes make 59, and one zero brings the resource to an even
  // length of 34.
  ASSERT_EQ(b.size(), 26u + 33 + 1);
  EXPECT_EQ(b.back(), 0);
  EXPECT_EQ((std::vector<Byte>(b.begin() + 22, b.begin() + 26)), (std::vector<Byte>{0, 0, 0, 33}));
}

TEST(IptcInfoList, LongDatasetUsesTheExtendedLengthAndReadsBack) {
  TPxIPTCInfoList list;
  // A plain length has 15 bits and ends at 32767, because the top bit marks the extended form.
  // 40000 needs that form.
  const std::string caption(40000, 'q');
  list.AddStringItem(2, 120, caption);
  const auto b = Standard(list, false);
  ASSERT_GE(b.size(), 7u + 9);
  // The first seven bytes are the version added to a bare buffer. In the caption, 0x80 0x04 says
  // that the length follows in four bytes, and 0x00009C40 is 40000.
  EXPECT_EQ(std::vector<Byte>(b.begin() + 7, b.begin() + 16), (std::vector<Byte>{0x1C, 2, 120, 0x80, 0x04, 0, 0, 0x9C, 0x40}));
  TPxIPTCInfoList back;
  ASSERT_TRUE(Load(back, b));
  ASSERT_EQ(back.Count(), 2);  // the record version, then the caption
  EXPECT_EQ(back.GetStrings(1), caption);
}

TEST(IptcInfoList, TextIsLatin1InTheDatasetAndUtf8Outside) {
  TPxIPTCInfoList list;
  list.AddStringItem(2, 120, "Caf\xC3\xA9 \xE2\x82\xAC");  // "Café €": the euro has no Latin-1 byte
  // Looks at the stored bytes: é takes one byte, and the euro has become a question mark for good,
  // as the next check shows.
  EXPECT_EQ(std::vector<Byte>(list.GetItemData(0), list.GetItemData(0) + list.GetItemLength(0)), Bytes("Caf\xE9 ?"));
  EXPECT_EQ(list.GetStrings(0), "Caf\xC3\xA9 ?");
  list.SetStrings(0, "\xC3\xBC");
  // The ü came in as two UTF-8 bytes and is stored as one, so item lengths count Latin-1 bytes and
  // not those of the string passed in.
  EXPECT_EQ(list.GetItemLength(0), 1);
  // The list has one item, so -1, 1 and 7 are all out of range. They answer with an empty string,
  // null and 0 rather than failing.
  EXPECT_EQ(list.GetStrings(-1), "");
  EXPECT_EQ(list.GetItemData(1), nullptr);
  EXPECT_EQ(list.GetItemLength(7), 0);
}

TEST(IptcInfoList, UserChangedTracksEditsButNotLoadingAStandardBuffer) {
  TPxIPTCInfoList list;
  EXPECT_FALSE(list.UserChanged());
  list.AddStringItem(2, 25, "boats");
  EXPECT_TRUE(list.UserChanged());
  const auto b = Standard(list, true);
  // Loading replaces the items and lowers the flag in one step, so each edit below starts from a
  // clean state.
  ASSERT_TRUE(Load(list, b));
  EXPECT_FALSE(list.UserChanged());
  list.SetDataSet(0, 26);
  EXPECT_TRUE(list.UserChanged());
  // Loads again because the previous edit left the flag up, and the deletion must be seen to raise
  // it by itself.
  ASSERT_TRUE(Load(list, b));
  list.DeleteItem(0);
  EXPECT_TRUE(list.UserChanged());
  // The header form added no version dataset, so the keyword was the list's one item, and index 0
  // was the right one to delete.
  EXPECT_EQ(list.IndexOf(2, 25), -1);
}

TEST(IptcInfoList, PhotoshopBlockWithoutIptcResourceGivesNothing) {
  // The resource number is 0x040C, not the 0x0404 of IPTC, and its four data bytes begin like a
  // dataset. A loader that merely searched for 0x1C would take the bait.
  std::vector<Byte> block = Bytes(std::string("Photoshop 3.0\0" "8BIM\x04\x0C\0\0\0\0\0\4\x1C\x02\x19\0", 30));
  TPxIPTCInfoList list;
  // An item is put in first to show that a failed load empties the list instead of leaving the old
  // contents.
  list.AddStringItem(2, 5, "old");
  EXPECT_FALSE(Load(list, block));
  EXPECT_EQ(list.Count(), 0);
}

TEST(IptcInfoList, ParametersStreamRoundTripAndMalformedStreams) {
  TPxIPTCInfoList list;
  list.AddStringItem(2, 80, "A. Painter");
  // An item without data is legal: a null pointer with length 0 must be stored and come back as an
  // item of its own.
  list.AddBufferItem(2, 25, nullptr, 0);
  TMemoryStream stream;
  list.SaveToStream(stream);
  // Eight bytes open the stream and each item has twelve before its data, so the empty keyword
  // takes twelve and the name 12 + 10.
  EXPECT_EQ(stream.Size(), 8 + (12 + 10) + 12);
  stream.SetPosition(0);
  TPxIPTCInfoList back;
  back.LoadFromStream(stream);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetStrings(0), "A. Painter");
  EXPECT_EQ(back.GetRecordNumber(1), 2);
  EXPECT_EQ(back.GetDataSet(1), 25);
  // Unlike a standard buffer, the parameters stream leaves the list marked as changed.
  EXPECT_TRUE(back.UserChanged());
  const std::vector<Byte> bytes(stream.Memory(), stream.Memory() + stream.Size());
  // Cuts the stream at each possible length short of the whole. All the cuts must throw, and none
  // may leave the items that were read before the end was met.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TPxMemStream in(bytes.data(), Int64(n));
    EXPECT_THROW(back.LoadFromStream(in), EReadError) << n;
    EXPECT_EQ(back.Count(), 0);
  }
}

TEST(IptcInfoList, AnyBytesParseWithoutReadingOutsideTheBuffer) {
  TPxIPTCInfoList good;
  good.AddStringItem(2, 5, "Harbour");
  good.AddStringItem(2, 120, std::string(300, 'z'));
  const auto valid = Standard(good, true);
  struct Case {
    const char* name;
    std::vector<Byte> bytes;
    // The number of items expected, or -1 where just the agreement of result and count is checked.
    Integer items;
  };
  // Reading stops at the first broken dataset and keeps those before it. The extended length
  // 0xFFFFFFF0 is -16 as a signed number, which would pass a check against the end alone. In a run
  // of 0x1C the last one counts as the marker. A resource size that is too large still gives the
  // dataset that is really there.
  std::vector<Case> cases = {
      {"length past the end", {0x1C, 2, 120, 0x7F, 0xFF, 'a'}, 0},
      {"negative extended length", {0x1C, 2, 120, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xF0, 'a'}, 0},
      {"extended length of five bytes", {0x1C, 2, 120, 0x80, 0x05, 0, 0, 0, 0, 1, 'a'}, 0},
      {"extended length cut short", {0x1C, 2, 120, 0x80, 0x04, 0, 0}, 0},
      {"two-byte extended length", {0x1C, 2, 120, 0x80, 0x02, 0, 1, 'a'}, 1},
      {"header only", {0x1C, 2, 5, 0}, 0},
      {"junk, then a run of tag markers", {9, 9, 0x1C, 0x1C, 0x1C, 2, 5, 0, 1, 'x'}, 1},
      {"second dataset broken", {0x1C, 2, 5, 0, 1, 'x', 0x1C, 2, 6, 0, 9}, 1},
      {"resource size past the end", Bytes(std::string("Photoshop 3.0\0" "8BIM\x04\x04\0\0\xFF\xFF\xFF\xFF\x1C\x02\x05\0\1x", 32)), 1},
      {"resource name past the end", Bytes(std::string("Photoshop 3.0\0" "8BIM\x04\x04\xFF", 21)), 0},
  };
  for (size_t n = 0; n < valid.size(); ++n)
    cases.push_back({"truncated", std::vector<Byte>(valid.begin(), valid.begin() + long(n)), -1});
  for (auto& c : cases) {
    TPxIPTCInfoList list;
    // An exact-size heap copy, so that a read past the end is caught by the sanitizers.
    std::vector<Byte> copy(c.bytes);
    copy.shrink_to_fit();
    // An empty vector may give any pointer, so null is passed to make that case definite.
    const bool any = list.LoadFromStandardBuffer(copy.empty() ? nullptr : copy.data(), Integer(copy.size()));
    // The answer says whether any item was read, not whether the buffer was sound: the case with a
    // broken second dataset answers true.
    EXPECT_EQ(any, list.Count() > 0) << c.name;
    if (c.items >= 0) EXPECT_EQ(list.Count(), c.items) << c.name;
  }
  // The fixed seed gives the same damaged buffers on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::vector<Byte> noisy = valid;
    for (int k = 0; k < 4; ++k) noisy[rng() % noisy.size()] = Byte(rng());
    // Cuts to a random length from 0 up to the full size, after the bytes were changed, so damage
    // and truncation occur together.
    noisy.resize(rng() % (noisy.size() + 1));
    TPxIPTCInfoList list;
    list.LoadFromStandardBuffer(noisy.data(), Integer(noisy.size()));
    // No item can be longer than the input it came from. A larger length would mean that a damaged
    // length field was believed.
    for (Integer i = 0; i < list.Count(); ++i) EXPECT_LE(list.GetItemLength(i), Integer(noisy.size()));
  }
}

// Makes a small JPEG for each test and exchanges datasets with exiftool through it, so our reading
// of the format is checked against another program and not just against itself.
class IptcFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
    base_ = dir_.file("base.jpg");
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 8x8 xc:gray " + Quote(base_)).exit_code, 0);
  }
  // Gives exiftool's output as printed, so expected values include the closing newline.
  std::string ExifTool(const std::string& args) { return bwtest::Run("exiftool " + args).out; }
  bwtest::TempDir dir_;
  std::string base_;
};

TEST_F(IptcFiles, DatasetsWeWriteAreReadByExiftool) {
  TPxIPTCInfoList list;
  list.AddStringItem(2, 5, "Harbour at dawn");
  list.AddStringItem(2, 25, "boats");
  list.AddStringItem(2, 25, "sea");
  list.AddStringItem(2, 80, "A. Painter");
  list.AddStringItem(2, 120, "Caf\xC3\xA9 by the quay");
  list.AddStringItem(2, 40, std::string(40000, 'n'));  // special instructions, extended length
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(base_), parts);
  ASSERT_TRUE(parts.ok);
  const auto app13 = list.SaveToStandardBuffer(true);
  // The length goes into a 16-bit Word. With the 40000-byte text the block is still under 64 KB,
  // but a second text of that size would not fit.
  parts.markers.AddMarker(JPEG_APP13, app13.data(), Word(app13.size()));
  const std::string out = dir_.file("ours.jpg");
  bwtest::WriteFileBytes(out, bwtest::JoinJpeg(parts.markers, parts.rest));
  // One line per tag, in the order asked for. The two keywords are separate datasets and are
  // joined by the separator, which shows that repeats are kept in order.
  EXPECT_EQ(ExifTool("-s3 -sep '|' -IPTC:ObjectName -IPTC:Keywords -IPTC:By-line -IPTC:Caption-Abstract " + Quote(out)),
            "Harbour at dawn\nboats|sea\nA. Painter\nCaf\xC3\xA9 by the quay\n");
  EXPECT_EQ(ExifTool("-s3 -IPTC:SpecialInstructions " + Quote(out)), std::string(40000, 'n') + "\n");
}

TEST_F(IptcFiles, DatasetsExiftoolWritesAreReadByUs) {
  const std::string file = dir_.file("theirs.jpg");
  // Writes to a new file and leaves the base as it was. The accent goes in as UTF-8 and is
  // expected back as UTF-8, after being Latin-1 in the file.
  ASSERT_EQ(bwtest::Run("exiftool -q -IPTC:ObjectName='Quay' -IPTC:Keywords=nets -IPTC:Keywords=rope "
                        "-IPTC:Caption-Abstract='Cr\xC3\xAApe stall' -IPTC:City=Brest -o " + Quote(file) + " " + Quote(base_))
                .exit_code, 0);
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(file), parts);
  ASSERT_TRUE(parts.ok);
  const Integer at = parts.markers.IndexOf(JPEG_APP13);
  // Fatal, because the index is used right away to fetch the marker's data.
  ASSERT_GE(at, 0);
  TPxIPTCInfoList list;
  ASSERT_TRUE(list.LoadFromStandardBuffer(parts.markers.GetMarkerData(at), parts.markers.GetMarkerLength(at)));
  EXPECT_FALSE(list.UserChanged());
  auto text = [&](Integer record, Integer dataset, Integer nth = 0) {
    for (Integer i = 0; i < list.Count(); ++i)
      if (list.GetRecordNumber(i) == record && list.GetDataSet(i) == dataset && nth-- == 0) return list.GetStrings(i);
    return std::string("<none>");
  };
  EXPECT_EQ(text(2, 5), "Quay");
  EXPECT_EQ(text(2, 25, 0), "nets");
  EXPECT_EQ(text(2, 25, 1), "rope");
  EXPECT_EQ(text(2, 120), "Cr\xC3\xAApe stall");
  EXPECT_EQ(text(2, 90), "Brest");
}

}  // namespace
