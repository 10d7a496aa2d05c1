// EXIF written anew from the parameter fields (for a source without a block of its own, a block
// that cannot be read, and in every patch's comparison): each value a block states comes back
// as exiftool reads it in the block, and a value the block states as unknown (a rational 0/0,
// an empty reference, a text of no characters) is left out rather than made a reading.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "codecs/photo/exif/exif_block.h"
#include "imageio/io/image_io.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"
#include "tests/support/tiff_builder.h"

namespace {

using bwtest::TiffBuilder;
using Dir = TiffBuilder::Directory;

struct RoadCase {
  const char* name;
  std::function<void(Dir&)> exif;
  std::function<void(Dir&)> gps;  // none: the block has no GPS directory
  // Tags that must come back ("[ExifIFD] ExifVersion"); every other one may be left out.
  std::vector<std::string> kept;
  // Tags whose bytes must come back as they stand (exiftool -b), beside their listing.
  std::vector<std::string> bytes_kept = {};
  // Tags that a road writing anew writes as these values, in the type it writes them in,
  // rather than as exiftool reads them in the source; a patch leaves them as stored.
  std::map<std::string, std::string> written_as = {};
  // Fills the main directory beside its make.
  std::function<void(Dir&)> main = nullptr;
};

std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Every EXIF directory written states its version, "0220" where none was read: the sources
// state one so that no tag comes out that they lack.
Dir& Versioned(Dir& exif) { return exif.Raw(0x9000, 7, 4, Text("0230")); }

const RoadCase kCases[] = {
    // A thermal camera without a GPS fix writes every GPS value it has no reading for.
    {"unknown GPS values",
     [](Dir& exif) { Versioned(exif).Rational(0xA404, 0, 0).Rational(0x829A, 1, 0); },
     [](Dir& gps) {
       gps.Raw(1, 2, 2, {0, 0})
           .Rationals(2, {{0, 0}, {0, 0}, {0, 0}})
           .Raw(3, 2, 2, {0, 0})
           .Rationals(4, {{0, 0}, {0, 0}, {0, 0}})
           .Bytes(5, {0})
           .Rational(6, 0, 0)
           .Rationals(7, {{0, 0}, {0, 0}, {0, 0}})
           .Raw(9, 2, 0, {})
           .Rational(11, 5, 2)
           .Raw(12, 2, 2, {0, 0})
           .Rational(13, 0, 0)
           .Raw(18, 2, 0, {})
           .Raw(29, 2, 11, std::vector<uint8_t>(11, 0));
     },
     {"[ExifIFD] ExifVersion", "[GPS] GPSAltitudeRef", "[GPS] GPSDOP"}},
    {"versions stored as texts, out of line",
     [](Dir& exif) {
       exif.Raw(0x9000, 2, 5, Text(std::string("0231\0", 5))).Raw(0xA000, 2, 5, Text(std::string("0100\0", 5)));
     },
     nullptr,
     {"[ExifIFD] ExifVersion", "[ExifIFD] FlashpixVersion"}},
    // exiftool lists BYTEs as numbers; the version written is the same four characters.
    {"versions stored as bytes and as a text inline",
     [](Dir& exif) { exif.Bytes(0x9000, {'0', '2', '2', '1'}).Raw(0xA000, 2, 4, Text("0100")); },
     nullptr,
     {"[ExifIFD] ExifVersion", "[ExifIFD] FlashpixVersion"},
     {},
     {{"[ExifIFD] ExifVersion", "0221"}}},
    {"rationals as stored",
     [](Dir& exif) {
       Versioned(exif)
           .Rational(0x829A, 13043, 1000000)
           .Rational(0x9202, 499038, 65536)
           .Rationals(0x9201, {{-32, 3}}, 10)
           .Rational(0xA215, 1, 2766694112)
           .Rational(0xA20E, 4000000000, 3)
           .Short(0x920A, 50);
     },
     [](Dir& gps) { gps.Raw(1, 2, 2, Text(std::string("N\0", 2))).Rationals(2, {{54, 1}, {1952, 100}, {0, 1}}); },
     {"[ExifIFD] ExposureTime", "[ExifIFD] ApertureValue", "[ExifIFD] ShutterSpeedValue",
      "[ExifIFD] ExposureIndex", "[ExifIFD] FocalPlaneXResolution", "[ExifIFD] FocalLength",
      "[GPS] GPSLatitude", "[GPS] GPSLatitudeRef", "[IFD0] WhitePoint"},
     {},
     {},
     // An array stating one element of two keeps the other unstated.
     [](Dir& main) { main.Rationals(318, {{3127, 10000}, {0, 0}}); }},
    {"a comment without a code",
     [](Dir& exif) { Versioned(exif).Raw(0x9286, 7, 8, Text(std::string("GCM_TAG\0", 8))); },
     nullptr,
     {"[ExifIFD] UserComment"},
     {"ExifIFD:UserComment"}},
    {"a comment after a code nobody knows",
     [](Dir& exif) { Versioned(exif).Raw(0x9286, 7, 16, Text(std::string("GCM_TAG\0Aurora\0\0", 16))); },
     nullptr,
     {"[ExifIFD] UserComment"},
     {"ExifIFD:UserComment"}},
    {"a comment of undefined code holding zeros",
     [](Dir& exif) {
       const std::string bytes("\0\0\0\0\0\0\0\0GCM_TAG\0Information\0Roundabout\0", 39);
       Versioned(exif).Raw(0x9286, 7, uint32_t(bytes.size()), Text(bytes));
     },
     nullptr,
     {"[ExifIFD] UserComment"},
     {"ExifIFD:UserComment"}},
    {"a comment in JIS",
     [](Dir& exif) {
       const std::string bytes("JIS\0\0\0\0\0\x1b$B$3$s\x1b(B", 18);
       Versioned(exif).Raw(0x9286, 7, uint32_t(bytes.size()), Text(bytes));
     },
     nullptr,
     {"[ExifIFD] UserComment"},
     {"ExifIFD:UserComment"}},
};

// A main directory holding a make, with the case's EXIF directory and, where it fills one,
// its GPS directory. As a page, the directory describes a picture of 4 x 3 gray pixels too.
std::vector<uint8_t> SourceTiff(const RoadCase& c, bool big_endian, bool page) {
  TiffBuilder b(big_endian);
  Dir& exif = b.Dir();
  Dir& main = b.Page().Ascii(0x010F, "Maker").Pointer(0x8769, b.IndexOf(exif));
  if (c.main) c.main(main);
  if (page) {
    const uint32_t pixels = b.AddData(std::vector<uint8_t>(12, 0x80));
    main.Long(256, 4).Long(257, 3).Short(258, 8).Short(262, 1).Long(273, pixels).Long(279, 12);
  }
  c.exif(exif);
  if (c.gps) {
    Dir& gps = b.Dir();
    c.gps(gps);
    main.Pointer(0x8825, b.IndexOf(gps));
  }
  return b.Build();
}

// The roads that write the EXIF anew from the fields, and the patch of a TIFF page's own
// block, which writes a tag where the fields read from the page differ from those read
// from the block made of it.
enum class Road { Directories, JpegWithoutBlock, TiffWithoutBlock, TiffPageToJpeg };

std::string RoadName(Road r) {
  switch (r) {
    case Road::Directories: return "Directories";
    case Road::JpegWithoutBlock: return "JpegWithoutBlock";
    case Road::TiffWithoutBlock: return "TiffWithoutBlock";
    default: return "TiffPageToJpeg";
  }
}

class ExifFieldsRoad : public ::testing::TestWithParam<std::tuple<size_t, Road, bool>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
    TPxBitmap picture = tifftest::Picture(px24RGB, 16, 16);
    auto io = TPxImageIO::CreateFromBitmap(&picture);
    io->SaveToFileJpeg(plain_);
    ASSERT_FALSE(io->Aborting());
  }

  // The file the case's directories are read from: a small JPEG of ours carrying them as
  // its EXIF block, or a TIFF page.
  std::string Source(const RoadCase& c, Road road, bool big_endian) {
    if (road == Road::TiffPageToJpeg) {
      const std::string path = dir_.file("source.tif");
      bwtest::WriteFileBytes(path, SourceTiff(c, big_endian, true));
      return path;
    }
    const std::string path = dir_.file("source.jpg");
    bwtest::WriteFileBytes(path, bwtest::JpegWithExif(bwtest::ReadFileBytes(plain_), SourceTiff(c, big_endian, false)));
    return path;
  }

  // The source's fields written on the road.
  std::string Written(const std::string& source, Road road) {
    auto io = std::make_unique<TPxImageIO>();
    if (road == Road::TiffPageToJpeg) io->LoadFromFileTIFF(source);
    else io->LoadFromFileJpeg(source);
    EXPECT_FALSE(io->Aborting());
    TIOParamsVals& p = io->Params();
    EXPECT_TRUE(p.EXIF_HasEXIFData());
    std::string path = dir_.file("written.jpg");
    if (road == Road::Directories) {
      bwtest::WriteFileBytes(path, bwtest::JpegWithExif(bwtest::ReadFileBytes(plain_), EncodeExifDirectories(p, true)));
      return path;
    }
    if (road != Road::TiffPageToJpeg) p.fEXIF_SourceBlock.clear();
    if (road == Road::TiffWithoutBlock) {
      path = dir_.file("written.tif");
      io->SaveToFileTIFF(path);
    } else {
      io->SaveToFileJpeg(path);
    }
    EXPECT_FALSE(io->Aborting());
    return path;
  }

  bwtest::TempDir dir_;
  const std::string plain_ = dir_.file("plain.jpg");
};

// The EXIF and GPS directories as exiftool lists them (-n), and the tags of Kept from
// other directories.
std::map<std::string, std::vector<std::string>> Listing(const std::string& path, const std::vector<std::string>& Kept) {
  const auto tags = bwtest::ExifToolTags(path, "-n");
  std::map<std::string, std::vector<std::string>> listed;
  for (const char* group : {"[ExifIFD]", "[GPS]"})
    for (auto& [tag, values] : bwtest::ExifToolGroup(tags, group)) listed[tag] = values;
  for (const std::string& tag : Kept)
    if (const auto it = tags.find(tag); it != tags.end()) listed[tag] = it->second;
  return listed;
}

TEST_P(ExifFieldsRoad, EachValueComesBackAsStoredAndNoUnknownOneBecomesAReading) {
  const auto [index, road, big_endian] = GetParam();
  const RoadCase& c = kCases[index];
  const std::string source = Source(c, road, big_endian);
  const auto before = Listing(source, c.kept);
  const std::string written = Written(source, road);
  const auto after = Listing(written, c.kept);
  for (const std::string& tag : c.kept) {
    ASSERT_TRUE(before.count(tag)) << "the source states no " << tag;
    EXPECT_TRUE(after.count(tag)) << tag << " was left out";
  }
  for (const std::string& tag : c.bytes_kept)
    EXPECT_EQ(bwtest::Run("exiftool -b -" + tag + " " + bwtest::Quote(written)).out,
              bwtest::Run("exiftool -b -" + tag + " " + bwtest::Quote(source)).out)
        << tag;
  for (const auto& [tag, values] : after) {
    const auto was = before.find(tag);
    ASSERT_NE(was, before.end()) << tag << " came from nowhere: " << values.front();
    const auto as = road == Road::TiffPageToJpeg ? c.written_as.end() : c.written_as.find(tag);
    EXPECT_EQ(values, as == c.written_as.end() ? was->second : std::vector<std::string>{as->second}) << tag;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExifFieldsRoad,
    ::testing::Combine(::testing::Range<size_t>(0, std::size(kCases)),
                       ::testing::Values(Road::Directories, Road::JpegWithoutBlock, Road::TiffWithoutBlock,
                                         Road::TiffPageToJpeg),
                       ::testing::Bool()),
    [](const auto& info) {
      return bwtest::TestNamePart(kCases[std::get<0>(info.param)].name) + "_" + RoadName(std::get<1>(info.param)) +
             (std::get<2>(info.param) ? "_BigEndian" : "_LittleEndian");
    });

}  // namespace
