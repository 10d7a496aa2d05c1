// Camera EXIF blocks damaged the ways files arrive damaged (wrong counts, types, tags and
// offsets) through every road that rewrites a block: the lossless turn's EXIF refresh, a
// JPEG save and a TIFF save with the parameters the photo was read with. What is written
// opens in libtiff and ImageMagick and in our own reader, keeps every tag that could be
// read (exiftool loses no directory over a bad entry), and never states a value read from
// bytes the rewrite itself wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "imageio/formats/jpeg_lossless.h"
#include "imageio/io/image_io.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::CameraExif;
using bwtest::ExifBytes;
using bwtest::MakerNoteKind;
using Listing = std::map<std::string, std::vector<std::string>>;

constexpr uint16_t kExif = 0x8769, kGps = 0x8825, kInterop = 0xA005;

// Everything the fixture builder can put in a block, in both byte orders.
const CameraExif kFixtures[] = {{MakerNoteKind::Canon, false, 6, true, true, true},
                                {MakerNoteKind::Olympus, true, 6, true, true, true}};

struct Damage {
  const char* name;
  std::function<void(ExifBytes&)> apply;
  // What exiftool may no longer list after a rewrite (a tag, or a "[group]"; "{maker}" is
  // the maker note's group): the damaged entries, and what only they led to.
  std::set<std::string> gone;
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

void SetType(ExifBytes& b, uint16_t directory, uint16_t tag, uint16_t type) {
  b.Put16(b.Entry(b.Directory(directory), tag) + 2, type);
}
void SetCount(ExifBytes& b, uint16_t directory, uint16_t tag, uint32_t count) {
  b.Put32(b.Entry(b.Directory(directory), tag) + 4, count);
}
void SetField(ExifBytes& b, uint16_t directory, uint16_t tag, uint32_t field) {
  b.Put32(b.Entry(b.Directory(directory), tag) + 8, field);
}
uint32_t Field(ExifBytes& b, uint16_t directory, uint16_t tag) { return b.Get32(b.Entry(b.Directory(directory), tag) + 8); }
size_t ThumbnailPage(ExifBytes& b) {
  const size_t main = b.Directory(0);
  return b.Get32(main + 2 + 12 * b.Get16(main));
}
void OneMoreEntry(ExifBytes& b, uint16_t directory) {
  const size_t at = b.Directory(directory);
  b.Put16(at, uint16_t(b.Get16(at) + 1));
}

// Damages libtiff refuses a TIFF page over, when they travel into it from the block.
const Damage kTiffDamages[] = {
    {"OrientationZero", [](ExifBytes& b) { b.Put16(b.Entry(b.Directory(0), 0x0112) + 8, 0); }, {}},
    {"ResolutionUnitNine", [](ExifBytes& b) { b.Put16(b.Entry(b.Directory(0), 0x0128) + 8, 9); },
     {"[IFD0] ResolutionUnit"}},
    {"MakerNoteCountZero", [](ExifBytes& b) { SetCount(b, kExif, 0x927C, 0); }, {"{maker}"}},
    {"UserCommentCountZero", [](ExifBytes& b) { SetCount(b, kExif, 0x9286, 0); }, {"[ExifIFD] UserComment"}},
    {"MainCountOneTooHigh", [](ExifBytes& b) { OneMoreEntry(b, 0); }, {}},
    {"ExifCountOneTooHigh", [](ExifBytes& b) { OneMoreEntry(b, kExif); }, {}},
    {"NegativeResolution",
     [](ExifBytes& b) {
       SetType(b, 0, 0x011A, 10);
       b.Put32(Field(b, 0, 0x011A), uint32_t(-300));
     },
     {"[IFD0] XResolution"}},
    {"MainTypeZero", [](ExifBytes& b) { SetType(b, 0, 0x0131, 0); }, {"[IFD0] Software"}},
    // Its 33 LONGs lie over the main and EXIF directories, or over the header.
    {"PixelXDimensionOverTheDirectories", [](ExifBytes& b) { SetCount(b, kExif, 0xA002, 33); }, {}},
    {"PixelXDimensionOverTheHeader",
     [](ExifBytes& b) {
       SetCount(b, kExif, 0xA002, 33);
       SetField(b, kExif, 0xA002, 0);
     },
     {}},
};

// Values that lay outside the block: the rewrite appends its own bytes there.
const Damage kStaleDamages[] = {
    {"XResolutionOutside", [](ExifBytes& b) { SetField(b, 0, 0x011A, uint32_t(b.size() + 16)); },
     {"[IFD0] XResolution"}},
    {"ExifPointerOutside", [](ExifBytes& b) { SetField(b, 0, kExif, uint32_t(b.size() + 64)); },
     {"[ExifIFD]", "[InteropIFD]", "{maker}"}},
    {"MakerNoteOutside", [](ExifBytes& b) { SetField(b, kExif, 0x927C, uint32_t(b.size() + 2)); }, {"{maker}"}},
    // A GPS pointer where none belongs, which readers follow all the same.
    {"StrayGpsPointerOutside",
     [](ExifBytes& b) {
       const size_t entry = b.Entry(b.Directory(kExif), 0xA003);
       b.Put16(entry, kGps);
       b.Put32(entry + 8, uint32_t(b.size() + 100));
     },
     {}},
};

// Entries that cannot be read, among good ones.
const Damage kBadEntryDamages[] = {
    {"ExifTypeZeroFirst", [](ExifBytes& b) { SetType(b, kExif, 0x829A, 0); }, {"[ExifIFD] ExposureTime"}},
    {"MainTypeAboveTwelveFirst",
     [](ExifBytes& b) {
       SetType(b, 0, 0x0131, 200);
       b.Put16(b.Entry(b.Directory(0), 0x0131), 0x0001);
     },
     {"[IFD0] Software"}},
    // The header's version number, which no reader needs.
    {"VersionNumberDamaged", [](ExifBytes& b) { b.Put16(2, 0x2B2A); }, {}},
    {"MainCountOneTooHigh", [](ExifBytes& b) { OneMoreEntry(b, 0); }, {}},
    {"ExifCountOneTooHigh", [](ExifBytes& b) { OneMoreEntry(b, kExif); }, {}},
    {"GpsCountOneTooHigh", [](ExifBytes& b) { OneMoreEntry(b, kGps); }, {}},
    {"InteropCountOneTooHigh", [](ExifBytes& b) { OneMoreEntry(b, kInterop); }, {}},
    // Into the maker note: the note, kilobytes of the camera's own record, stays.
    {"XResolutionIntoTheMakerNote",
     [](ExifBytes& b) { SetField(b, 0, 0x011A, Field(b, kExif, 0x927C) + 100); },
     {"[IFD0] XResolution"}},
    // Past the good entries the count reads values as entries: only the good ones are kept.
    {"MainCountRunsPastTheBlock", [](ExifBytes& b) { b.Put16(b.Directory(0), 0xFFFF); }, {}},
    // Pointers to a directory already read, or into the thumbnail's picture.
    {"InteropPointerAtTheMainDirectory", [](ExifBytes& b) { SetField(b, kExif, kInterop, uint32_t(b.Directory(0))); },
     {"[InteropIFD]"}},
    {"ExifPointerAtTheMainDirectory", [](ExifBytes& b) { SetField(b, 0, kExif, uint32_t(b.Directory(0))); },
     {"[ExifIFD]", "[InteropIFD]", "{maker}"}},
    {"GpsPointerAtTheExifDirectory", [](ExifBytes& b) { SetField(b, 0, kGps, uint32_t(b.Directory(kExif))); },
     {"[GPS]"}},
    {"GpsPointerIntoTheThumbnail",
     [](ExifBytes& b) { SetField(b, 0, kGps, b.Get32(b.Entry(ThumbnailPage(b), 0x0201) + 8)); },
     {"[GPS]"}},
};

// Values that lie over one another: a camera writes its rationals 4 bytes apart.
const Damage kOverlapDamages[] = {
    {"FNumberOverTheExposureTimesDenominator",
     [](ExifBytes& b) { SetField(b, kExif, 0x829D, Field(b, kExif, 0x829A) + 4); },
     {"[ExifIFD] FNumber"}},
    {"FNumberOverHalfTheExposureTime", [](ExifBytes& b) { SetField(b, kExif, 0x829D, Field(b, kExif, 0x829A) + 2); },
     {"[ExifIFD] FNumber"}},
};

// What the rewrites change on purpose: the orientation, the pixel size (a turn swaps it),
// the thumbnail's page, and (for a re-encoded picture) the JFIF header.
const std::set<std::string> kOnPurpose{"[IFD0] Orientation", "[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight",
                                       "[IFD1]", "[JFIF]"};

enum class Road { Turn, JpegSave, TiffSave };
const Road kRoads[] = {Road::Turn, Road::JpegSave, Road::TiffSave};
const char* RoadName(Road r) { return r == Road::Turn ? "turn" : r == Road::JpegSave ? "JPEG save" : "TIFF save"; }

using Case = std::tuple<CameraExif, Damage>;

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return bwtest::CameraExifName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

class ExifDamaged : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", "tiffinfo", bwtest::kConvert}));
    const auto& [exif, damage] = GetParam();
    ASSERT_TRUE(bwtest::WriteCameraPhoto(sound_, exif));
    ASSERT_TRUE(bwtest::WriteCameraPhoto(photo_, exif, [&](std::vector<uint8_t>& tiff) {
      ExifBytes b(tiff);
      damage.apply(b);
    }));
    ASSERT_FALSE(HasFailure()) << "the fixture has no such entry";
    const std::string maker = "[" + bwtest::MakerNoteKindName(exif.Kind) + "]";
    for (const std::string& g : damage.gone) gone_.insert(g == "{maker}" ? maker : g);
    before_ = bwtest::ExifToolTags(sound_);
    damaged_ = bwtest::ExifToolTags(photo_);
    // What exiftool says of the damage itself (a tag it misses) may stand after a rewrite.
    warned_ = bwtest::ExifToolWarnings(sound_);
    for (const std::string& w : bwtest::ExifToolWarnings(photo_)) warned_.push_back(w);
  }

  // The damaged photo rewritten on Road: the file written.
  std::string Rewrite(Road road) {
    const std::string out = dir_.file(road == Road::TiffSave ? "saved.tif" : road == Road::JpegSave ? "saved.jpg" : "turned.jpg");
    if (road == Road::Turn) {
      bwtest::WriteFileBytes(out, bwtest::ReadFileBytes(photo_));
      EXPECT_TRUE(TransformJpegFileInPlace(out, jtRotate90, false, jmCopyAll, TRect{}, true));
      return out;
    }
    TPxImageIO io;
    io.LoadFromFile(photo_);
    EXPECT_FALSE(io.Aborting());
    io.SaveToFile(out);
    EXPECT_FALSE(io.Aborting());
    return out;
  }

  // Our reader takes the file back with its EXIF block; libtiff and ImageMagick open a TIFF
  // without an error.
  void ExpectOpens(const std::string& path, Road road) {
    SCOPED_TRACE(RoadName(road));
    TPxImageIO io;
    io.LoadFromFile(path);
    EXPECT_FALSE(io.Aborting());
    // A TIFF page holds EXIF data where the block's EXIF directory could be read; its
    // main tags stand in the page's own directory.
    if (road != Road::TiffSave) {
      EXPECT_TRUE(io.Params().EXIF_HasEXIFData());
      return;
    }
    EXPECT_NE(io.Params().EXIF_Make(), "");
    const tifftest::ToolReport info = tifftest::TiffInfo(path);
    EXPECT_EQ(info.exit_code, 0) << info.out;
    EXPECT_EQ(info.out.find("rror"), std::string::npos) << info.out;
    const bwtest::CommandResult magick =
        bwtest::Run(std::string(bwtest::kConvert) + " " + bwtest::Quote(path) + " null:", true);
    EXPECT_EQ(magick.exit_code, 0) << magick.out;
    EXPECT_EQ(magick.out.find("error/"), std::string::npos) << magick.out;
  }

  // exiftool lists every tag of the undamaged photo but the damaged ones (and what the
  // rewrites change on purpose), each with its value, and nothing more; it warns of nothing
  // that neither the undamaged nor the damaged photo made it warn of. A TIFF page's main directory also states
  // its own picture: tags added there are the page's, and its resolution is the block's or,
  // where the block's could not be read, the one our reader gave the photo.
  void ExpectListed(const std::string& path, Road road) {
    SCOPED_TRACE(RoadName(road));
    const Listing& before = before_;
    const Listing after = bwtest::ExifToolTags(path);
    std::set<std::string> skipped = kOnPurpose;
    skipped.insert(gone_.begin(), gone_.end());
    if (road == Road::TiffSave) skipped.insert({"[IFD0] XResolution", "[IFD0] YResolution", "[IFD0] ResolutionUnit"});
    std::vector<std::string> changes = bwtest::ExifToolChanges(before, after, skipped);
    std::map<std::string, std::string> page;
    if (road == Road::TiffSave) {
      std::erase_if(changes, [](const std::string& c) { return c.rfind("+ [IFD0] ", 0) == 0; });
      TPxImageIO io;
      io.LoadFromFile(photo_);
      page = {{"[IFD0] XResolution", std::to_string(io.Params().DpiX())},
              {"[IFD0] YResolution", std::to_string(io.Params().DpiY())},
              {"[IFD0] ResolutionUnit", "inches"}};
      for (const auto& [key, dpi] : page) {
        ASSERT_TRUE(after.count(key)) << key;
        const std::string value = after.at(key).front();
        if (!gone_.count(key) && before.count(key) && value == before.at(key).front()) continue;
        EXPECT_EQ(value, dpi) << key;
      }
    }
    EXPECT_EQ(changes, std::vector<std::string>{});
    // A damaged entry still listed states what the damaged file did, never what the
    // rewrite's own bytes say.
    for (const auto& [key, values] : after) {
      const bool damaged = gone_.count(key) || gone_.count(key.substr(0, key.find(']') + 1));
      if (!damaged || (road == Road::TiffSave && page.count(key))) continue;
      const auto was = damaged_.find(key);
      EXPECT_TRUE(was != damaged_.end() && was->second == values) << key << ": " << values.front();
    }
    std::vector<std::string> warnings = bwtest::NewWarnings(warned_, bwtest::ExifToolWarnings(path));
    // A required tag that was damaged is missed once it is gone.
    std::erase_if(warnings, [&](const std::string& w) {
      return w.find("Missing required") != std::string::npos &&
             std::any_of(gone_.begin(), gone_.end(), [&](const std::string& g) {
               const size_t name = g.find("] ");
               return name != std::string::npos && w.ends_with(" " + g.substr(name + 2));
             });
    });
    // What a JPEG's EXIF holds that a TIFF's should not is the source's, carried over.
    if (road == Road::TiffSave)
      std::erase_if(warnings, [](const std::string& w) {
        return w.find("is not allowed in TIFF") != std::string::npos ||
               w.find("Missing required TIFF GPS tag") != std::string::npos;
      });
    EXPECT_EQ(warnings, std::vector<std::string>{});
  }

  // The turn, the JPEG save and the TIFF save each write what every reader opens and lists.
  void ExpectEveryRoadOpensAndLists() {
    for (Road road : kRoads) {
      const std::string out = Rewrite(road);
      ExpectOpens(out, road);
      ExpectListed(out, road);
    }
  }

  bwtest::TempDir dir_;
  const std::string sound_ = dir_.file("sound.jpg"), photo_ = dir_.file("photo.jpg");
  std::set<std::string> gone_;
  Listing before_, damaged_;
  std::vector<std::string> warned_;
};

// A big-endian block is turned to the TIFF's byte order before it is carried: a value lying
// over the directories once turned them into garbage, and the writer then used the main
// directory it could no longer read (freed memory). Saved as TIFF, each of these opens
// everywhere and lists what the block held.
class ExifDamagedTiffOpens : public ExifDamaged {};

TEST_P(ExifDamagedTiffOpens, InLibtiffImageMagickAndOurReader) {
  const std::string tiff = Rewrite(Road::TiffSave);
  ExpectOpens(tiff, Road::TiffSave);
  ExpectListed(tiff, Road::TiffSave);
}

INSTANTIATE_TEST_SUITE_P(Damages, ExifDamagedTiffOpens,
                         testing::Combine(testing::ValuesIn(kFixtures), testing::ValuesIn(kTiffDamages)), CaseName);

// An entry whose value lay outside the block, kept, pointed at what the rewrite appended
// there (a turned photo stated XResolution 1.83): it is gone, whatever the road.
class ExifStaleOffsets : public ExifDamaged {};

TEST_P(ExifStaleOffsets, NeverReadTheRewritesOwnBytes) {
  ExpectEveryRoadOpensAndLists();
}

INSTANTIATE_TEST_SUITE_P(Damages, ExifStaleOffsets,
                         testing::Combine(testing::ValuesIn(kFixtures), testing::ValuesIn(kStaleDamages)), CaseName);

// An entry that cannot be read, kept and sorted first, made exiftool drop its whole
// directory: the good entries are listed, whatever the road.
class ExifBadEntries : public ExifDamaged {};

TEST_P(ExifBadEntries, LeaveEveryGoodTagListed) {
  ExpectEveryRoadOpensAndLists();
}

INSTANTIATE_TEST_SUITE_P(Damages, ExifBadEntries,
                         testing::Combine(testing::ValuesIn(kFixtures), testing::ValuesIn(kBadEntryDamages)),
                         CaseName);

// Values that lie over one another, each readable, were dropped on every road but the one
// the block's bytes stay where they stood on (or turned twice, when a big-endian block went
// into a TIFF): each is kept as it reads, whatever the road, the HD Photo file and a JPEG
// made of it too.
class ExifOverlappingValues : public ExifDamaged {};

TEST_P(ExifOverlappingValues, AreKeptEachAsItReads) {
  const std::vector<std::string> overlapping{"[ExifIFD] ExposureTime", "[ExifIFD] FNumber"};
  const auto expect_read = [&](const std::string& path) {
    SCOPED_TRACE(path);
    const Listing after = bwtest::ExifToolTags(path);
    for (const std::string& key : overlapping) {
      ASSERT_TRUE(damaged_.count(key)) << key;
      EXPECT_TRUE(after.count(key) && after.at(key) == damaged_.at(key)) << key;
    }
  };
  for (Road road : kRoads) {
    const std::string out = Rewrite(road);
    ExpectOpens(out, road);
    ExpectListed(out, road);
    expect_read(out);
  }
  const std::string jxr = dir_.file("saved.jxr"), again = dir_.file("saved.jxr.jpg");
  for (const auto& [from, to] : {std::pair{photo_, jxr}, std::pair{jxr, again}}) {
    TPxImageIO io;
    io.LoadFromFile(from);
    EXPECT_FALSE(io.Aborting()) << from;
    io.SaveToFile(to);
    EXPECT_FALSE(io.Aborting()) << to;
    expect_read(to);
  }
}

// A value changed where another lies over it was written over the other's bytes: the
// other reads as before.
TEST_P(ExifOverlappingValues, OneChangedLeavesTheOtherAsItReads) {
  for (const char* name : {"changed.jpg", "changed.tif"}) {
    SCOPED_TRACE(name);
    const std::string out = dir_.file(name);
    TPxImageIO io;
    io.LoadFromFile(photo_);
    io.Params().SetEXIF_ExposureTime(1.0 / 60);
    io.SaveToFile(out);
    ASSERT_FALSE(io.Aborting());
    const Listing after = bwtest::ExifToolTags(out);
    EXPECT_EQ(after.count("[ExifIFD] ExposureTime") ? after.at("[ExifIFD] ExposureTime") : std::vector<std::string>{},
              std::vector<std::string>{"1/60"});
    ASSERT_TRUE(damaged_.count("[ExifIFD] FNumber"));
    EXPECT_TRUE(after.count("[ExifIFD] FNumber") && after.at("[ExifIFD] FNumber") == damaged_.at("[ExifIFD] FNumber"));
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, ExifOverlappingValues,
                         testing::Combine(testing::ValuesIn(kFixtures), testing::ValuesIn(kOverlapDamages)),
                         CaseName);

}  // namespace
