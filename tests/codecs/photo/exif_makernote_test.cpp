// Maker notes moved to another place of their block: exiftool reads every tag of the moved
// note as it read the note where the camera put it, for each maker's way of counting
// offsets and for directories the note holds; a value that lay outside the note keeps no
// value; a layout of no directory travels byte for byte; a note whose layout cannot be
// told, or most of whose values lie outside it, is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "codecs/photo/exif/exif_makernote.h"
#include "tests/support/camera_exif.h"
#include "tests/support/maker_note_builder.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::CameraExif;
using bwtest::ExifBytes;

constexpr uint16_t kExif = 0x8769, kMakerNote = 0x927C;

// The photo with its note moved by MoveMakerNote to the end of the block (the bytes where it
// stood zeroed), its entry pointing there. Refused: the move left the note out.
bool WriteMovedNotePhoto(const std::string& Path, const CameraExif& Exif, bool& Refused) {
  Refused = false;
  return bwtest::WriteCameraPhoto(Path, Exif, [&](std::vector<uint8_t>& tiff) {
    ExifBytes b(tiff);
    const size_t entry = b.Entry(b.Directory(kExif), kMakerNote);
    const uint32_t from = b.Get32(entry + 8), count = b.Get32(entry + 4);
    const std::vector<Byte> note(tiff.begin() + from, tiff.begin() + from + count);
    // Far enough that a note read at its old offsets would read the zeros.
    const uint32_t to = uint32_t(tiff.size() + 100) & ~1u;
    const std::optional<std::vector<Byte>> m = MoveMakerNote(note, tiff[0] == 'I', from, to);
    if (!m) {
      Refused = true;
      return;
    }
    EXPECT_EQ(m->size(), note.size());
    std::fill(tiff.begin() + from, tiff.begin() + from + count, 0);
    tiff.resize(to, 0);
    tiff.insert(tiff.end(), m->begin(), m->end());
    b.Put32(entry + 8, to);
  });
}

std::string CaseName(const testing::TestParamInfo<CameraExif>& info) {
  return bwtest::CameraExifName(info.param) + std::to_string(info.index);
}

// The case's photo as the camera wrote it (sound) and with its note moved (moved), which
// the move must not have refused.
class MovedNotePhotos : public testing::TestWithParam<CameraExif> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
    ASSERT_TRUE(bwtest::WriteCameraPhoto(sound, GetParam()));
    bool refused = false;
    ASSERT_TRUE(WriteMovedNotePhoto(moved, GetParam(), refused));
    ASSERT_FALSE(refused);
  }

  bwtest::TempDir dir;
  const std::string sound = dir.file("sound.jpg"), moved = dir.file("moved.jpg");
};

class MakerNoteMoved : public MovedNotePhotos {};

TEST_P(MakerNoteMoved, ReadsAsWhereTheCameraPutIt) {
  const std::string maker = "[" + bwtest::MakerNoteKindName(GetParam().Kind) + "]";
  // Where a preview starts is a place, which moves with the note; the preview read there
  // is compared whole.
  const auto listed = [&](const std::string& path) {
    auto tags = bwtest::ExifToolGroup(bwtest::ExifToolTags(path), maker);
    tags.erase(maker + " PreviewImageStart");
    return tags;
  };
  const auto before = listed(sound);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(listed(moved), before);
  const auto preview = [](const std::string& path) { return bwtest::Run("exiftool -q -q -b -PreviewImage " + bwtest::Quote(path)).out; };
  EXPECT_EQ(preview(moved), preview(sound));
  EXPECT_EQ(bwtest::NewWarnings(bwtest::ExifToolWarnings(sound), bwtest::ExifToolWarnings(moved)),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Makers, MakerNoteMoved, testing::ValuesIn(bwtest::CameraExifCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(LessCommonLayouts, MakerNoteMoved, testing::ValuesIn(bwtest::CarriedNoteCases()), CaseName);

// A value that lay outside the note (past the size its entry states, or a preview stored
// after it) does not come along: what it read is gone, never replaced by the bytes that
// follow the note where it now stands; the rest of the note reads as before.
class MakerNoteValuesOutside : public MovedNotePhotos {};

TEST_P(MakerNoteValuesOutside, AreLeftWithNoValue) {
  // Read as numbers: a value read from nothing has no printed form to show for it.
  const auto before = bwtest::ExifToolTags(sound, "-n"), after = bwtest::ExifToolTags(moved, "-n");
  ASSERT_EQ(after.count("[Nikon] Quality"), 1u);
  // A tag listed with no value is one that keeps none.
  const auto valued = [&](const std::string& key) {
    const auto it = after.find(key);
    return it != after.end() && !(it->second.size() == 1 && it->second.front().empty());
  };
  for (const auto& [key, values] : after) {
    if (!valued(key)) continue;
    const auto was = before.find(key);
    EXPECT_TRUE(was != before.end() && was->second == values) << key << " reads " << values.front();
  }
  // The groups of the note's own directories may lose a tag, nothing else may.
  for (const auto& [key, values] : before) {
    if (valued(key)) continue;
    EXPECT_TRUE(key.rfind("[Nikon", 0) == 0 || key.rfind("[PreviewIFD]", 0) == 0) << key;
  }
  EXPECT_EQ(bwtest::NewWarnings(bwtest::ExifToolWarnings(sound), bwtest::ExifToolWarnings(moved)),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Nikon, MakerNoteValuesOutside, testing::ValuesIn(bwtest::OutsideValueCases()), CaseName);

// A directory of one SHORT inline and one out-of-line ASCII value at the note's offset
// ValueAt (as the note counts), little-endian.
std::vector<Byte> OneTextNote(uint32_t ValueAt, size_t Size = 40) {
  std::vector<Byte> n(Size, 0);
  n[0] = 2;
  const Byte entries[24] = {1, 0, 3, 0, 1, 0, 0, 0, 7, 0, 0, 0,   // SHORT 7
                            2, 0, 2, 0, 8, 0, 0, 0, 0, 0, 0, 0};  // ASCII of 8 bytes
  std::copy(entries, entries + 24, n.begin() + 2);
  n[22] = Byte(ValueAt), n[23] = Byte(ValueAt >> 8), n[24] = Byte(ValueAt >> 16), n[25] = Byte(ValueAt >> 24);
  return n;
}

uint32_t TextOffset(const std::vector<Byte>& n) { return n[22] | (n[23] << 8) | (n[24] << 16) | (uint32_t(n[25]) << 24); }

// The little-endian trailer that states Place as where a note's offsets count from.
std::vector<Byte> Trailer(uint32_t Place) {
  return {'I', 'I', 42, 0, Byte(Place), Byte(Place >> 8), Byte(Place >> 16), Byte(Place >> 24)};
}

std::vector<Byte> LastEight(const std::vector<Byte>& n) { return {n.end() - 8, n.end()}; }

// OneTextNote of 60 bytes, its text at 1044 as counted from the structure, with a third
// entry (12 bytes) after the other two.
std::vector<Byte> ThreeEntryNote(const std::vector<Byte>& Third) {
  std::vector<Byte> n = OneTextNote(1000 + 44, 60);
  n[0] = 3;
  std::copy(Third.begin(), Third.end(), n.begin() + 26);
  return n;
}

std::vector<Byte> ThirdEntry(const std::vector<Byte>& n) { return {n.begin() + 26, n.begin() + 38}; }

TEST(MakerNoteMove, OffsetsFromTheStructureMoveWithTheNote) {
  const auto m = MoveMakerNote(OneTextNote(1000 + 30), true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(TextOffset(*m), 4030u);
  const auto back = MoveMakerNote(OneTextNote(4000 + 30), true, 4000, 1000);
  ASSERT_TRUE(back);
  EXPECT_EQ(TextOffset(*back), 1030u);
}

TEST(MakerNoteMove, OffsetsFromTheNoteStay) {
  // Read from the block's start, the value would lie before the note.
  const auto m = MoveMakerNote(OneTextNote(30), true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, OneTextNote(30));
}

TEST(MakerNoteMove, TheTrailerThatKeepsItsPlaceFollows) {
  std::vector<Byte> n = OneTextNote(1000 + 30, 48);
  std::ranges::copy(Trailer(1000), n.end() - 8);
  const auto m = MoveMakerNote(n, true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(LastEight(*m), Trailer(4000));
}

// A preview the camera stored further on in its file does not come with the note: its
// entry keeps no value instead of pointing at whatever stands there after the move.
TEST(MakerNoteMove, AValueOutsideTheNoteIsLeftBehind) {
  const std::vector<Byte> n = ThreeEntryNote({3, 0x20, 7, 0, 0x00, 0x10, 0, 0, 0x00, 0x00, 0x10, 0});  // 4096 bytes at 1 MB
  const auto m = MoveMakerNote(n, true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(TextOffset(*m), 4044u);
  EXPECT_EQ(ThirdEntry(*m), (std::vector<Byte>{3, 0x20, 7, 0, 0, 0, 0, 0, 0x00, 0x00, 0x10, 0}));
}

// An editor moved the note and left its offsets as they were, with the trailer stating
// where they count from: they are read from there, and the trailer then states the new place.
TEST(MakerNoteMove, OffsetsCountFromThePlaceTheTrailerKeeps) {
  std::vector<Byte> n = OneTextNote(1128 + 30, 48);
  std::ranges::copy(Trailer(1128), n.end() - 8);
  const auto m = MoveMakerNote(n, true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(TextOffset(*m), 4030u);
  EXPECT_EQ(LastEight(*m), Trailer(4000));
}

// A preview the note holds, which it finds by an offset in one entry and a length in
// another, moves with it.
TEST(MakerNoteMove, APreviewInsideTheNoteMovesWithIt) {
  bwtest::NoteDirectory d(false);
  d.Short(0x0001, 7).Ascii(0x0002, "TEXTTEXT").Data(0x0088, 0x0089, {0xFF, 0xD8, 0xFF, 0xD9});
  const auto m = MoveMakerNote(d.Lay(0, -1000), true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, d.Lay(0, -4000));
}

// The decision data such a note points at is counted from the start of the camera's own
// file, which no move can follow: its entry keeps no value.
TEST(MakerNoteMove, TheDecisionDataOffsetIsLeftBehind) {
  std::vector<Byte> n = ThreeEntryNote({0x83, 0, 4, 0, 1, 0, 0, 0, 0xFE, 0x0C, 0, 0});  // LONG 3326
  std::ranges::copy(Trailer(1000), n.end() - 8);
  const auto m = MoveMakerNote(n, true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(TextOffset(*m), 4044u);
  EXPECT_EQ(ThirdEntry(*m), (std::vector<Byte>{0x83, 0, 4, 0, 0, 0, 0, 0, 0xFE, 0x0C, 0, 0}));
}

struct CountedFromItself {
  const char* name;
  std::vector<Byte> note;
  Cardinal from;
};

void PrintTo(const CountedFromItself& c, std::ostream* out) { *out << c.name; }

// After a signature no dialect names, a note whose offsets make sense only counted from the
// note travels as it is, nothing in it emptied: offsets that, counted from the structure's
// start, would fall on the note's own entries; offsets that count from their own entries.
class MakerNoteCountedFromItself : public testing::TestWithParam<CountedFromItself> {};

TEST_P(MakerNoteCountedFromItself, TravelsAsItIs) {
  const auto m = MoveMakerNote(GetParam().note, true, GetParam().from, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, GetParam().note);
}

// Two texts of 8 bytes after a signature of Size bytes, their offsets counted from their own
// entries, the values right after the directory.
std::vector<Byte> EntryBasedNote(const std::string& signature) {
  std::vector<Byte> n(signature.begin(), signature.end());
  const size_t dir = n.size(), values = dir + 2 + 24;
  const Byte entries[26] = {2, 0,                                                           // two entries
                            1, 0, 7, 0, 8, 0, 0, 0, Byte(values - dir - 2), 0, 0, 0,        // at its entry + 24
                            4, 0, 7, 0, 8, 0, 0, 0, Byte(values + 8 - dir - 14), 0, 0, 0};  // at its entry + 20
  n.insert(n.end(), entries, entries + 26);
  const std::string texts = "ADM0042\0AE-MULTI";
  n.insert(n.end(), texts.begin(), texts.begin() + 16);
  return n;
}

INSTANTIATE_TEST_SUITE_P(
    Notes, MakerNoteCountedFromItself,
    testing::Values(CountedFromItself{"FromTheNoteWhereTheStructureReadingFallsOnTheEntries",
                                      [] {
                                        std::vector<Byte> n{'M', 'O', 'T', 0, 1, 1, 1, 1};
                                        const std::vector<Byte> d = bwtest::NoteDirectory(false)
                                                                        .Ascii(0x5500, "BUILD-0042")
                                                                        .Ascii(0x5501, "SERIAL-7")
                                                                        .Lay(8, 0);
                                        n.insert(n.end(), d.begin(), d.end());
                                        return n;
                                      }(),
                                      // Counted from 8, the first text would start 4 bytes
                                      // before the directory's end.
                                      8},
                    CountedFromItself{"FromTheirOwnEntries", EntryBasedNote(std::string("Rollei      \0\0", 14)), 1000}),
    [](const auto& info) { return std::string(info.param.name); });

struct Layout {
  const char* name;
  std::vector<Byte> note;
};

void PrintTo(const Layout& l, std::ostream* out) { *out << l.name; }

std::vector<Byte> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Layouts of no directory hold no offsets: they travel byte for byte.
class MakerNoteOfNoDirectory : public testing::TestWithParam<Layout> {};

TEST_P(MakerNoteOfNoDirectory, TravelsByteForByte) {
  const auto m = MoveMakerNote(GetParam().note, true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, MakerNoteOfNoDirectory,
    testing::Values(Layout{"Text", Text("VER:0100QTY:FINE")},
                    Layout{"TextClosedByZeros", Text(std::string("Hello world\0\0\0", 14))},
                    Layout{"KodakRecord", Text(std::string("KDK INFODX4900\0\0\0\1\0\0\x09\x90\x06\x60", 24))},
                    Layout{"KodakRecordNamingItsFile", [] {
                             std::vector<Byte> n(64, 0x01);
                             const std::string name = "DCP01011.JPG";
                             std::copy(name.begin(), name.end(), n.begin() + 32);
                             return n;
                           }()},
                    Layout{"ReconyxRecord", std::vector<Byte>{0x01, 0xF1, 0x03, 0x00, 0x02, 0x00, 0x10, 0x20, 0x30, 0x40}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
  const char* name;
  std::vector<Byte> note;
};

void PrintTo(const Refused& r, std::ostream* out) { *out << r.name; }

class MakerNoteRefused : public testing::TestWithParam<Refused> {};

TEST_P(MakerNoteRefused, WhenAMoveWouldBreakIt) {
  EXPECT_FALSE(MoveMakerNote(GetParam().note, true, 1000, 4000));
}

INSTANTIATE_TEST_SUITE_P(
    Notes, MakerNoteRefused,
    testing::Values(Refused{"ValueBeyondTheNote", OneTextNote(1000 + 200)},
                    Refused{"ValueBeforeTheNote", OneTextNote(900)},
                    Refused{"RecordOfNoKnownLayout", std::vector<Byte>{0x13, 0x37, 0x00, 0x42, 0xFF, 0x10, 0x20, 0x7F, 0x80, 0x01}},
                    Refused{"EntryOfNoKnownType", [] {
                              std::vector<Byte> n = OneTextNote(1030);
                              n[4] = 99;
                              return n;
                            }()},
                    Refused{"SignatureOfAnAbsoluteMakerValueOutside", [] {
                              std::vector<Byte> n(12, 0);
                              const char sig[] = "SONY DSC \0\0";
                              std::copy(sig, sig + 12, n.begin());
                              const std::vector<Byte> d = OneTextNote(5000);
                              n.insert(n.end(), d.begin(), d.end());
                              return n;
                            }()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
