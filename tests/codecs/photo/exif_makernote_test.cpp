// Maker notes moved to another place of their block: exiftool reads every tag of the moved
// note as it read the note where the camera put it, for each maker's way of counting
// offsets; a note whose layout cannot be told, or that points outside itself, is refused.
#include <gtest/gtest.h>

#include <optional>

#include "codecs/photo/exif/exif_makernote.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::CameraExif;
using bwtest::ExifBytes;

constexpr uint16_t kExif = 0x8769, kMakerNote = 0x927C;

class MakerNoteMoved : public testing::TestWithParam<CameraExif> {};

// The note copied to the end of the block (and the bytes where it stood zeroed), its entry
// pointing there.
TEST_P(MakerNoteMoved, ReadsAsWhereTheCameraPutIt) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
  bwtest::TempDir dir;
  const std::string sound = dir.file("sound.jpg"), moved = dir.file("moved.jpg");
  ASSERT_TRUE(bwtest::WriteCameraPhoto(sound, GetParam()));
  bool refused = false;
  ASSERT_TRUE(bwtest::WriteCameraPhoto(moved, GetParam(), [&](std::vector<uint8_t>& tiff) {
    ExifBytes b(tiff);
    const size_t entry = b.Entry(b.Directory(kExif), kMakerNote);
    const uint32_t from = b.Get32(entry + 8), count = b.Get32(entry + 4);
    const std::vector<Byte> note(tiff.begin() + from, tiff.begin() + from + count);
    // Far enough that a note read at its old offsets would read the zeros.
    const uint32_t to = uint32_t(tiff.size() + 100) & ~1u;
    const std::optional<std::vector<Byte>> m = MoveMakerNote(note, tiff[0] == 'I', from, to);
    if (!m) {
      refused = true;
      return;
    }
    EXPECT_EQ(m->size(), note.size());
    std::fill(tiff.begin() + from, tiff.begin() + from + count, 0);
    tiff.resize(to, 0);
    tiff.insert(tiff.end(), m->begin(), m->end());
    b.Put32(entry + 8, to);
  }));
  ASSERT_FALSE(refused);
  const std::string maker = "[" + bwtest::MakerNoteKindName(GetParam().Kind) + "]";
  const auto before = bwtest::ExifToolGroup(bwtest::ExifToolTags(sound), maker);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(bwtest::ExifToolGroup(bwtest::ExifToolTags(moved), maker), before);
  EXPECT_EQ(bwtest::NewWarnings(bwtest::ExifToolWarnings(sound), bwtest::ExifToolWarnings(moved)),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Makers, MakerNoteMoved, testing::ValuesIn(bwtest::CameraExifCases()),
                         [](const auto& info) { return bwtest::CameraExifName(info.param) + std::to_string(info.index); });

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
  const Byte trailer[8] = {'I', 'I', 42, 0, 0xE8, 0x03, 0, 0};  // 1000
  std::copy(trailer, trailer + 8, n.end() - 8);
  const auto m = MoveMakerNote(n, true, 1000, 4000);
  ASSERT_TRUE(m);
  const std::vector<Byte> moved_trailer(m->end() - 8, m->end());
  EXPECT_EQ(moved_trailer, (std::vector<Byte>{'I', 'I', 42, 0, 0xA0, 0x0F, 0, 0}));
}

// A preview the camera stored further on in its file does not come with the note: its
// entry keeps no value instead of pointing at whatever stands there after the move.
TEST(MakerNoteMove, AValueOutsideTheNoteIsLeftBehind) {
  std::vector<Byte> n = OneTextNote(1000 + 30, 60);
  n[0] = 3;
  const Byte preview[12] = {3, 0x20, 7, 0, 0x00, 0x10, 0, 0, 0x00, 0x00, 0x10, 0};  // 4096 bytes at 1 MB
  std::copy(preview, preview + 12, n.begin() + 26);
  const auto m = MoveMakerNote(n, true, 1000, 4000);
  ASSERT_TRUE(m);
  EXPECT_EQ(TextOffset(*m), 4030u);
  const std::vector<Byte> entry(m->begin() + 26, m->begin() + 38);
  EXPECT_EQ(entry, (std::vector<Byte>{3, 0x20, 7, 0, 0, 0, 0, 0, 0x00, 0x00, 0x10, 0}));
}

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
                    Refused{"TextNotADirectory", std::vector<Byte>{'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0}},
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
