// The JPEG marker list: its own operations, its parameters-stream form, and round trips of
// application and comment markers and of ICC profiles through files that exiftool writes
// and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "codecs/photo/jpeg/icc_chunks.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "imagebase/metadata/marker_list.h"
#include "imagebase/cms/cms_builtin_cmyk.h"
#include "imagebase/cms/icc.h"
#include "imagebase/params/params.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;


std::vector<Byte> Bytes(const std::string& s) { return std::vector<Byte>(s.begin(), s.end()); }

// Copies the data out, so the result stays usable after the list changes.
std::vector<Byte> MarkerBytes(const TPxMarkerList& list, Integer i) {
  const Byte* d = list.GetMarkerData(i);
  return std::vector<Byte>(d, d + list.GetMarkerLength(i));
}

// The length is passed as a Word, so data must not exceed 65535 bytes.
void Add(TPxMarkerList& list, Byte type, const std::string& data) {
  list.AddMarker(type, data.data(), Word(data.size()));
}

// The explicit 12 keeps the zero that ends the tag. Sequence and count follow at offsets 12 and
// 13, and the data starts at 14.
std::string IccChunk(Byte sequence, Byte count, const std::string& data) {
  return std::string("ICC_PROFILE\0", 12) + char(sequence) + char(count) + data;
}

// Returns only the printed output and drops the exit code, so callers must judge by the text.
std::string ExifTool(const std::string& args) { return bwtest::Run("exiftool " + args).out; }

// Each test starts from a fresh 16 x 8 JPEG that has none of the tests' own metadata yet.
class MarkerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
    base_ = dir_.file("base.jpg");
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 16x8 gradient:red-blue " + Quote(base_)).exit_code, 0);
  }
  bwtest::TempDir dir_;
  std::string base_;
};

TEST(MarkerList, AddInsertSetDeleteAndIndexOf) {
  TPxMarkerList list;
  Add(list, JPEG_COM, "one");
  Add(list, JPEG_APP1, "two");
  list.InsertMarker(0, "zero", JPEG_APP0, 4);
  // After the insertion at 0 the order is zero, one, two, so index 2 is the former APP1 marker;
  // its type changes along with its data.
  list.SetMarker(2, JPEG_APP13, "TWO!", 4);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetMarkerType(0), JPEG_APP0);
  EXPECT_EQ(MarkerBytes(list, 2), Bytes("TWO!"));
  EXPECT_EQ(list.IndexOf(JPEG_COM), 1);
  EXPECT_EQ(list.IndexOf(JPEG_APP2), -1);
  Byte first = 0;
  EXPECT_EQ(list.GetMarkerStream(1).Read(&first, 1), 1);
  EXPECT_EQ(first, 'o');
  Add(list, JPEG_COM, "again");
  // Removes both comments, at indexes 1 and 3, which leaves two of the four markers.
  list.DeleteMarkerInstances(JPEG_COM);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexOf(JPEG_COM), -1);
  EXPECT_THROW(list.DeleteMarker(5), Exception);
  TPxMarkerList copy;
  copy.Assign(&list);
  // Assigning nullptr must leave the earlier copy as it is, not empty it.
  copy.Assign(nullptr);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(MarkerBytes(copy, 1), Bytes("TWO!"));
}

TEST(MarkerList, SortOrdersByTypeKeepingReadOrderWithinAType) {
  TPxMarkerList list;
  Add(list, JPEG_COM, "first comment");
  Add(list, JPEG_APP1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34));
  Add(list, JPEG_COM, "second comment");
  Add(list, JPEG_APP1, std::string("Exif\0\0MM", 8));
  Add(list, JPEG_APP2, IccChunk(3, 3, "c"));
  Add(list, JPEG_APP2, "FPXR other");
  Add(list, JPEG_APP2, IccChunk(1, 3, "a"));
  Add(list, JPEG_APP2, IccChunk(2, 3, "b"));
  Add(list, JPEG_APP0, "JFXX");
  list.Sort();
  std::vector<std::string> got;
  for (Integer i = 0; i < list.Count(); ++i) {
    const auto b = MarkerBytes(list, i);
    got.emplace_back(b.begin(), b.end());
  }
  // Within APP1, EXIF goes ahead of XMP although it was added later. Within APP2 the ICC chunks
  // come first, by sequence number, and the other data follows. The two comments have nothing to
  // rank them, so they keep the order in which they were added.
  const std::vector<std::string> want = {
      "JFXX",
      std::string("Exif\0\0MM", 8),
      std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34),
      IccChunk(1, 3, "a"), IccChunk(2, 3, "b"), IccChunk(3, 3, "c"),
      "FPXR other",
      "first comment",
      "second comment",
  };
  EXPECT_EQ(got, want);
}

TEST(MarkerList, ParametersStreamRoundTrip) {
  TPxMarkerList list;
  // 65535 is the longest length a Word can hold; the empty comment covers the other end. With the
  // third marker the stream comes to 65560 bytes.
  Add(list, JPEG_APP13, std::string(65535, 'x'));
  Add(list, JPEG_COM, "");
  Add(list, 0xEF, "app15");
  TMemoryStream stream;
  list.SaveToStream(stream);
  // byte 0, count 3, then type + length + data each.
  EXPECT_EQ(stream.Size(), 1 + 4 + (5 + 65535) + 5 + (5 + 5));
  // Saving leaves the position at the end, so the stream is rewound before loading.
  stream.SetPosition(0);
  TPxMarkerList back;
  back.LoadFromStream(stream);
  ASSERT_EQ(back.Count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(back.GetMarkerType(i), list.GetMarkerType(i));
    EXPECT_EQ(MarkerBytes(back, i), MarkerBytes(list, i));
  }
}

TEST(MarkerList, MalformedParametersStreamRaisesAndLeavesTheListEmpty) {
  TPxMarkerList good;
  Add(good, JPEG_COM, "comment");
  Add(good, JPEG_APP1, "data");
  TMemoryStream full;
  good.SaveToStream(full);
  const std::vector<Byte> bytes(full.Memory(), full.Memory() + full.Size());
  // Every truncation, plus a count and a length far beyond the data.
  std::vector<std::vector<Byte>> cases;
  // The two markers take 26 bytes, which gives 26 truncations from empty to one byte short.
  for (size_t n = 0; n < bytes.size(); ++n) cases.emplace_back(bytes.begin(), bytes.begin() + long(n));
  auto huge_count = bytes;
  // Byte 0 leads, bytes 1 to 4 are the count, byte 5 is the first type and bytes 6 to 9 its
  // length. This changes the count, and the change at 9 below the length.
  huge_count[4] = 0x7F;
  cases.push_back(huge_count);
  auto huge_length = bytes;
  huge_length[9] = 0xFF;
  cases.push_back(huge_length);
  for (const auto& c : cases) {
    TPxMarkerList list;
    // An earlier marker shows that a failed load also discards what the list held before.
    Add(list, JPEG_APP0, "old");
    TPxMemStream in(c.data(), Int64(c.size()));
    EXPECT_THROW(list.LoadFromStream(in), EReadError) << c.size() << " bytes";
    EXPECT_EQ(list.Count(), 0);
  }
}

TEST(IccChunks, AssemblerIgnoresChunksItCannotPlace) {
  struct Case {
    const char* name;
    std::vector<std::string> payloads;
    std::string want;
    bool complete;
  };
  // The first usable chunk fixes the count, and later chunks that state another are dropped. For a
  // repeated sequence number the first chunk wins. Join returns whatever has been placed, in
  // sequence order, even with gaps, so only Complete tells a whole profile from a partial one:
  // chunks 1 and 3 of 3 give "abef" and false.
  const std::vector<Case> cases = {
      {"in order", {IccChunk(1, 2, "ab"), IccChunk(2, 2, "cd")}, "abcd", true},
      {"reversed", {IccChunk(2, 2, "cd"), IccChunk(1, 2, "ab")}, "abcd", true},
      {"sequence zero", {IccChunk(0, 2, "zz"), IccChunk(1, 2, "ab"), IccChunk(2, 2, "cd")}, "abcd", true},
      {"short segment", {std::string("ICC_PROFILE\0\1", 13), IccChunk(1, 1, "ab")}, "ab", true},
      {"sequence above count", {IccChunk(3, 2, "zz"), IccChunk(1, 2, "ab")}, "ab", false},
      {"count changes", {IccChunk(1, 2, "ab"), IccChunk(2, 3, "zz")}, "ab", false},
      {"duplicate", {IccChunk(1, 2, "ab"), IccChunk(1, 2, "zz"), IccChunk(2, 2, "cd")}, "abcd", true},
      {"count zero", {IccChunk(1, 0, "zz")}, "", false},
      {"not ICC", {"ICC_PROFILX\0\1\1ab"}, "", false},
      {"missing middle", {IccChunk(1, 3, "ab"), IccChunk(3, 3, "ef")}, "abef", false},
  };
  for (const auto& c : cases) {
    // A new assembler for each case, since the count and the chunks accumulate in it.
    TIccChunkAssembler assembler;
    for (const auto& p : c.payloads) assembler.Add(reinterpret_cast<const Byte*>(p.data()), p.size());
    const auto joined = assembler.Join();
    EXPECT_EQ(std::string(joined.begin(), joined.end()), c.want) << c.name;
    EXPECT_EQ(assembler.Complete(), c.complete) << c.name;
  }
}

TEST(IccChunks, WriterCutsIntoNumberedChunksAndKeepsOtherApp2) {
  std::vector<Byte> profile(70000);
  std::iota(profile.begin(), profile.end(), Byte(0));
  TPxMarkerList list;
  Add(list, JPEG_APP2, IccChunk(1, 1, "old profile"));
  Add(list, JPEG_APP2, "FPXR data");
  ASSERT_TRUE(WriteIccChunks(list, profile.data(), profile.size()));
  ASSERT_EQ(list.Count(), 4);
  // The old ICC chunk is gone, so the other APP2 marker moves up to index 0 and the new chunks
  // follow it.
  EXPECT_EQ(MarkerBytes(list, 0), Bytes("FPXR data"));
  // 70000 bytes are cut into 32000, 32000 and 6000, each with 14 bytes in front for tag, sequence
  // and count.
  const Word lengths[] = {32014, 32014, 6014};
  for (Integer i = 1; i < 4; ++i) {
    EXPECT_EQ(list.GetMarkerLength(i), lengths[i - 1]);
    EXPECT_EQ(list.GetMarkerData(i)[12], i);
    EXPECT_EQ(list.GetMarkerData(i)[13], 3);
  }
  EXPECT_EQ(AssembleIccProfile(list), profile);
  // 255 chunks is the most a sequence byte can number. The chunks of the earlier profile
  // go all the same: they do not describe the image any more.
  std::vector<Byte> too_big(kIccChunkDataSize * 255 + 1);
  EXPECT_FALSE(WriteIccChunks(list, too_big.data(), too_big.size()));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(MarkerBytes(list, 0), Bytes("FPXR data"));
}

TEST_F(MarkerFiles, ApplicationAndCommentMarkersSurviveARoundTrip) {
  const std::string fixture = dir_.file("fixture.jpg");
  ASSERT_EQ(bwtest::Run("exiftool -q -Comment='first note' -Artist='A. Painter' -XMP-dc:Title='Harbour' -o " +
                Quote(fixture) + " " + Quote(base_)).exit_code, 0);
  bwtest::JpegParts parts;
  // Splits the file into its marker list and the rest, so the list can be changed and joined to
  // the same image data again.
  bwtest::SplitJpeg(bwtest::ReadFileBytes(fixture), parts);
  ASSERT_TRUE(parts.ok);
  ASSERT_GE(parts.markers.Count(), 4);  // JFIF, EXIF, XMP, comment
  // Through the parameters stream form, a second comment, then sorted as a save does.
  TMemoryStream stream;
  parts.markers.SaveToStream(stream);
  stream.SetPosition(0);
  TPxMarkerList loaded;
  loaded.LoadFromStream(stream);
  Add(loaded, JPEG_COM, "second note");
  Add(loaded, 0xEF, "application fifteen");
  // The comment type 0xFE is above 0xEF, so sorting moves the comments behind the application
  // markers, including the one added last.
  loaded.Sort();
  const std::string out = dir_.file("out.jpg");
  bwtest::WriteFileBytes(out, bwtest::JoinJpeg(loaded, parts.rest));

  EXPECT_EQ(ExifTool("-s3 -Artist -XMP-dc:Title " + Quote(out)), "A. Painter\nHarbour\n");
  EXPECT_EQ(ExifTool("-s3 -Comment " + Quote(out)), "first note\n");  // exiftool shows the first
  // Searching for "rror" matches the word with either a capital or a small first letter.
  EXPECT_EQ(ExifTool("-validate -warning -s3 " + Quote(out)).find("rror"), std::string::npos);
  bwtest::JpegParts again;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(out), again);
  ASSERT_EQ(again.markers.Count(), loaded.Count());
  for (Integer i = 0; i < loaded.Count(); ++i) {
    EXPECT_EQ(again.markers.GetMarkerType(i), loaded.GetMarkerType(i));
    EXPECT_EQ(MarkerBytes(again.markers, i), MarkerBytes(loaded, i));
  }
  EXPECT_EQ(again.markers.GetMarkerType(again.markers.Count() - 1), JPEG_COM);
  // Everything outside the markers must come back byte for byte.
  EXPECT_EQ(again.rest, parts.rest);
}

TEST_F(MarkerFiles, IccProfileOver64KBWrittenByExiftoolIsReassembled) {
  size_t length = 0;
  const Byte* raw = BuiltinCmykProfileBytes(length);
  // A segment's length field has 16 bits, so a profile of this size cannot fit in one marker and
  // has to be split.
  ASSERT_GT(length, 65536u);
  const std::vector<Byte> profile(raw, raw + length);
  const std::string icc = dir_.file("big.icc"), fixture = dir_.file("icc.jpg");
  bwtest::WriteFileBytes(icc, profile);
  // The path stands inside the quotes of the whole argument, so Quote is not applied to it.
  ASSERT_EQ(bwtest::Run("exiftool -q '-ICC_Profile<=" + icc + "' -o " + Quote(fixture) + " " + Quote(base_)).exit_code, 0);
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(fixture), parts);
  ASSERT_TRUE(parts.ok);
  Integer chunks = 0;
  // The comparison adds 1 for each APP2 marker and 0 for the others.
  for (Integer i = 0; i < parts.markers.Count(); ++i) chunks += parts.markers.GetMarkerType(i) == JPEG_APP2;
  EXPECT_GE(chunks, 2);
  EXPECT_EQ(AssembleIccProfile(parts.markers), profile);

  // The reader's own walk over the file ahead of the frame finds the same profile.
  const std::vector<Byte> file = bwtest::ReadFileBytes(fixture);
  TPxMemStream stream(file.data(), Int64(file.size()));
  TIOParamsVals params;
  ReadJpegIccProfile(stream, params);
  // The reader puts the position back where it started, so decoding can begin at the start of the
  // file.
  EXPECT_EQ(stream.Position(), 0);
  const TPxICC& read = params.InputICCProfile();
  EXPECT_EQ(std::vector<Byte>(read.Raw(), read.Raw() + read.RawLength()), profile);
  EXPECT_TRUE(read.IsValid());
}

TEST_F(MarkerFiles, IccProfileOver64KBWrittenByUsIsReadByExiftool) {
  size_t length = 0;
  const Byte* raw = BuiltinCmykProfileBytes(length);
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(base_), parts);
  ASSERT_TRUE(parts.ok);
  ASSERT_TRUE(WriteIccChunks(parts.markers, raw, length));
  // Put the chunks out of order first: the save's sort must number them back.
  const Integer last = parts.markers.Count() - 1;
  // The bytes are copied before the marker is deleted, because GetMarkerData points to data held
  // by the list.
  const auto moved = MarkerBytes(parts.markers, last);
  parts.markers.DeleteMarker(last);
  parts.markers.InsertMarker(0, moved.data(), JPEG_APP2, Word(moved.size()));
  // Moving the last chunk to the front broke the sequence; the sort restores it from the number in
  // each chunk.
  parts.markers.Sort();
  const std::string out = dir_.file("ours.jpg"), extracted = dir_.file("extracted.icc");
  bwtest::WriteFileBytes(out, bwtest::JoinJpeg(parts.markers, parts.rest));
  ASSERT_EQ(bwtest::Run("exiftool -b -ICC_Profile " + Quote(out) + " > " + Quote(extracted)).exit_code, 0);
  // Byte equality shows that exiftool found every chunk and joined them in the right order.
  EXPECT_EQ(bwtest::ReadFileBytes(extracted), std::vector<Byte>(raw, raw + length));
  EXPECT_EQ(ExifTool("-s3 -ProfileDescription " + Quote(out)), "Brackwater Press CMYK (ink model)\n");
}

}  // namespace
