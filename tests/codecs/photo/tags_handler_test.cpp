// The maker-note handler: each maker's dialect read into the normalised directory, queried,
// and written back in its own form; damaged notes leave the handler empty or the entry blank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagebase/metadata/tags_handler.h"
#include "tests/codecs/photo/maker_note_builder.h"

namespace {

using makernote::Build;
using makernote::Built;
using makernote::Note;
using makernote::Read;

// The entries that Build's notes are expected to hold, whatever the dialect, so the same check
// serves after reading, rereading and copying.
void ExpectValues(const TPxTagsHandler& h) {
  EXPECT_TRUE(h.TagExists(1));
  EXPECT_EQ(h.GetInteger(1), 640);
  EXPECT_EQ(h.TagLength(2), 3);
  EXPECT_EQ(h.GetIntegerIndexed(2, 2), 9);
  EXPECT_EQ(h.GetIntegerArray(2), (std::vector<Cardinal>{7, 8, 9}));
  EXPECT_EQ(h.GetString(3), "Serial 123");
  EXPECT_DOUBLE_EQ(h.GetRational(4, 0), 2.5);
  EXPECT_EQ(h.GetRawData(5), (std::vector<Byte>{1, 2}));
  // GetInteger answers 0 for an absent tag, so only TagExists tells absent from a stored zero.
  EXPECT_EQ(h.GetInteger(99), 0);
  EXPECT_FALSE(h.TagExists(99));
}

struct DialectCase {
  const char* name;
  Note note;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.name; }

class MakerNoteDialects : public ::testing::TestWithParam<DialectCase> {};

TEST_P(MakerNoteDialects, ReadQueriedAndWrittenBackInTheirOwnForm) {
  using namespace std::string_literals;
  const Note& n = GetParam().note;
  // The note starts at offset 40 here and at 100 below, so an offset counted from the start of the
  // stream differs by 60 between the two: 120 here is 180 there.
  const Built built = Build(n, 40);
  TPxTagsHandler h;
  Read(h, built);
  ASSERT_GT(h.Data().Size(), 12);
  EXPECT_EQ(h.MakerInfo().signature, n.signature);
  ExpectValues(h);

  // Written at another place: relative dialects give the same bytes, absolute ones their
  // offsets moved by the distance.
  TMemoryStream out;
  const std::vector<Byte> lead(100, 0);
  out.WriteBuffer(lead.data(), 100);
  const Integer written = h.WriteToStream(out);
  // Fatal on a mismatch, because written bounds the ranges compared below.
  ASSERT_EQ(written, built.size);
  EXPECT_EQ(out.Position(), 100 + written);
  const Built moved = Build(n, 100);
  EXPECT_EQ(std::vector<Byte>(out.Memory() + 100, out.Memory() + 100 + written),
            std::vector<Byte>(moved.stream.begin() + 100, moved.stream.end()));

  // The 100 leading bytes are kept in the reread stream: absolute offsets count from its start,
  // and at says where the note begins.
  TPxTagsHandler again;
  Built reread;
  reread.stream.assign(out.Memory(), out.Memory() + out.Size());
  reread.at = 100;
  reread.size = written;
  Read(again, reread);
  ExpectValues(again);

  // Assign must carry over the maker's header and the unparsed data as well as the directory.
  TPxTagsHandler copy;
  copy.Assign(h);
  ExpectValues(copy);
  EXPECT_EQ(copy.MakerInfo().signature, n.signature);
  EXPECT_EQ(copy.UnparsedData(), h.UnparsedData());
}

// The signatures contain NUL bytes, so each string is given its length; without it "QVC\0\0\0"
// would end after three characters. The case names become parts of the test names and must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    TagsHandler, MakerNoteDialects,
    ::testing::Values(
        DialectCase{"sony_cam", {std::string("SONY CAM \0\0\0", 12)}},
        DialectCase{"sony_dsc", {std::string("SONY DSC \0\0\0", 12)}},
        DialectCase{"nikon3_little", {std::string("Nikon\0\x02\x10\0\0", 10), Note::Tiff, false, Note::FromHeader}},
        DialectCase{"nikon3_big", {std::string("Nikon\0\x02\x10\0\0", 10), Note::Tiff, true, Note::FromHeader}},
        DialectCase{"casio_qvc", {std::string("QVC\0\0\0", 6), Note::None, true}},
        DialectCase{"epson", {std::string("EPSON\0\x01\0", 8)}},
        DialectCase{"nikon1", {std::string("Nikon\0\x01\0", 8)}},
        DialectCase{"panasonic", {std::string("Panasonic\0\0\0", 12)}},
        DialectCase{"fujifilm", {std::string("FUJIFILM"), Note::IfdOffset, false, Note::FromNote}},
        DialectCase{"leica", {std::string("LEICA\0\0\0", 8), Note::None, false, Note::FromNote}},
        DialectCase{"no_signature", {std::string()}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagsHandler, BigEndianNikonNotesAreNormalisedToLittleEndian) {
  const Built built = Build({std::string("Nikon\0\x02\x10\0\0", 10), Note::Tiff, true, Note::FromHeader}, 0);
  TPxTagsHandler h;
  Read(h, built);
  const Byte* d = h.Data().Memory();
  // Stored big-endian, the count of five would begin 0, 5.
  EXPECT_EQ(d[0], 5);  // the entry count, little-endian
  EXPECT_EQ(d[1], 0);
  // "MM": the maker's own byte order is remembered although the data is now little-endian, and
  // writing goes back to it.
  EXPECT_EQ(h.MakerInfo().TIFFHeader.Id, 0x4D4D);
  TMemoryStream out;
  h.WriteToStream(out);
  // The header says big-endian with the directory at 8, right after it.
  EXPECT_EQ(std::vector<Byte>(out.Memory() + 10, out.Memory() + 18), (std::vector<Byte>{'M', 'M', 0, 42, 0, 0, 0, 8}));
}

TEST(TagsHandler, ByteOrderOfNotesWithoutOneOfTheirOwnComesFromTheExif) {
  const Built built = Build({std::string("SONY DSC \0\0\0", 12), Note::None, true}, 30);
  TPxTagsHandler h;
  // false says that the Exif block is big-endian. Read the other way, the count bytes 0, 5 would
  // claim 1280 entries.
  Read(h, built, false);
  ExpectValues(h);
}

// One handler serves all the cases, so each read must also replace what the one before it left.
TEST(TagsHandler, DamagedNotesLeaveTheHandlerEmptyOrTheEntryBlank) {
  TPxTagsHandler h;
  // 300 entries claimed: dropped.
  Built many = Build({std::string("SONY DSC \0\0\0", 12)}, 0);
  // The count follows the 12-byte signature, low byte first: 0x2C + 0x01 * 256 = 300.
  many.stream[12] = 0x2C, many.stream[13] = 0x01;
  Read(h, many);
  EXPECT_EQ(h.Data().Size(), 0);
  EXPECT_FALSE(h.TagExists(1));
  // A value outside the note keeps its entry with count 0.
  Built outside = Build({std::string("SONY DSC \0\0\0", 12)}, 0);
  // Signature 12, count 2, the whole first entry 12, then 8 into the second entry for its type,
  // tag and count: byte 34.
  outside.stream[12 + 2 + 12 + 8] = 0xF0;  // the LONG array's offset
  Read(h, outside);
  EXPECT_TRUE(h.TagExists(2));
  EXPECT_EQ(h.TagLength(2), 0);
  EXPECT_EQ(h.GetString(3), "Serial 123");
  // Too short to hold anything, or a directory beyond the end.
  for (Integer size : {0, 1}) {
    TMemoryStream s;
    s.WriteBuffer("xy", 2);
    s.SetPosition(0);
    // The stream has two bytes, but size is the limit: with size 1 even the entry count is cut.
    h.ReadFromStream(s, size, true);
    EXPECT_EQ(h.Data().Size(), 0);
  }
  Built far = Build({std::string("FUJIFILM"), Note::IfdOffset, false, Note::FromNote}, 0);
  // The directory offset follows the 8-byte signature; its low half set to 0xFFFF puts the
  // directory at 65535 or later.
  far.stream[8] = 0xFF, far.stream[9] = 0xFF;
  Read(h, far);
  EXPECT_EQ(h.Data().Size(), 0);
  h.Clear();
  EXPECT_FALSE(h.TagExists(1));
  EXPECT_EQ(h.GetInteger(1), 0);
}

TEST(TagsHandler, NotesTooLargeForTheExifBlockAreNotWritten) {
  // One UNDEFINED value of 70,000 bytes.
  std::vector<Byte> note{1, 0, 1, 0, 7, 0, 0x70, 0x11, 0x01, 0, 18, 0, 0, 0, 0, 0, 0, 0};
  // The value starts at 18, after the count (2), the entry (12) and the next offset (4). That is
  // the offset the entry states, and its count bytes 70 11 01 00 are 70,000.
  note.resize(18 + 70000, 0x55);
  TPxTagsHandler h;
  Built b;
  b.stream = note;
  b.size = Integer(note.size());
  Read(h, b);
  // Reading accepts the large value; only writing refuses it.
  ASSERT_EQ(h.TagLength(1), 70000);
  TMemoryStream out;
  // Three bytes already in the stream show that a refused write leaves both position and size as
  // they were.
  out.WriteBuffer("abc", 3);
  EXPECT_EQ(h.WriteToStream(out), 0);
  EXPECT_EQ(out.Position(), 3);
  EXPECT_EQ(out.Size(), 3);
}

}  // namespace
