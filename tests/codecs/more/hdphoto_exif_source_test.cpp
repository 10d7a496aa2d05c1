// HD Photo files as the source of a photo's EXIF: what the file's directories hold travels
// on to every save as a TIFF page's EXIF does (the block kept whole and brought up to date),
// every tag of the EXIF, Interop and GPS directories and the maker note with it, each value
// as the camera stored it, and the camera's texts of a file without an EXIF directory too.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "imageio/io/image_io.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/support/camera_exif.h"
#include "tests/support/tiff_builder.h"

namespace bwtest {
namespace {

using Listing = std::map<std::string, std::vector<std::string>>;

// Opens From and saves it as To; either failing fails the test with its reason.
void Resave(const std::string& from, const std::string& to) {
  TPxImageIO io;
  io.LoadFromFile(from);
  ASSERT_FALSE(io.Aborting()) << from << ": " << io.LastFailureReason();
  io.SaveToFile(to);
  ASSERT_FALSE(io.Aborting()) << to << ": " << io.LastFailureReason();
}

// A camera's block, and what a camera may store that no field of the parameters holds as it
// is: values read into a field come back otherwise when the field is written.
struct CameraSource {
  const char* name;
  size_t camera;  // in CameraExifCases()
  std::function<void(std::vector<uint8_t>&)> damage;
};

void PrintTo(const CameraSource& c, std::ostream* out) { *out << c.name; }

void AsStored(std::vector<uint8_t>&) {}

// A thermal camera's GPS directory: latitude and longitude of 0/0 and empty references.
void UndefinedGps(std::vector<uint8_t>& tiff) {
  ExifBytes b(tiff);
  const size_t gps = b.Directory(0x8825);
  for (uint16_t tag : {0x0002, 0x0004}) {
    const size_t at = b.Get32(b.Entry(gps, tag) + 8);
    for (size_t i = 0; i < 24; i += 4) b.Put32(at + i, 0);
  }
  for (uint16_t tag : {0x0001, 0x0003}) tiff[b.Entry(gps, tag) + 8] = 0;
}

// An exposure time of 1/2766694112: a denominator past the largest signed 32-bit number.
void HugeDenominator(std::vector<uint8_t>& tiff) {
  ExifBytes b(tiff);
  const size_t at = b.Get32(b.Entry(b.Directory(0x8769), 0x829A) + 8);
  b.Put32(at, 1);
  b.Put32(at + 4, 2766694112u);
}

// A user comment of seven characters that start with no character code.
void UserCommentWithoutCode(std::vector<uint8_t>& tiff) {
  ExifBytes b(tiff);
  const size_t entry = b.Entry(b.Directory(0x8769), 0x9286);
  const std::string text = "GCM_TAG";
  ASSERT_GE(b.Get32(entry + 4), text.size());
  b.Put32(entry + 4, uint32_t(text.size()));
  std::copy(text.begin(), text.end(), tiff.begin() + std::ptrdiff_t(b.Get32(entry + 8)));
}

const CameraSource kCameraSources[] = {
    {"CanonLittleEndian", 0, AsStored},
    {"OlympusBigEndian", 1, AsStored},
    {"SonyLittleEndian", 2, AsStored},
    {"NikonLittleEndian", 3, AsStored},
    {"AppleBigEndian", 4, AsStored},
    {"UndefinedGpsLittleEndian", 0, UndefinedGps},
    {"UndefinedGpsBigEndian", 1, UndefinedGps},
    {"HugeDenominatorLittleEndian", 0, HugeDenominator},
    {"HugeDenominatorBigEndian", 4, HugeDenominator},
    {"UserCommentWithoutCode", 2, UserCommentWithoutCode},
};

class HdPhotoExifSource : public testing::TestWithParam<CameraSource> {};

// A camera's photo saved as HD Photo, then opened and saved as JPEG and as TIFF: exiftool lists
// every tag of the EXIF, Interop and GPS directories, of the maker note and the camera's
// texts as the camera's JPEG held them (but the pixel size of a picture stored turned, which
// the HD Photo file holds upright), and warns of nothing the same save of the camera's JPEG
// does not warn of.
TEST_P(HdPhotoExifSource, CarriesEveryTagOnToJpegAndTiff) {
  ASSERT_TRUE(ToolsInstalled({"exiftool", kConvert}));
  const CameraExif camera = CameraExifCases().at(GetParam().camera);
  TempDir dir;
  const std::string jpg = dir.file("camera.jpg"), jxr = dir.file("camera.jxr");
  ASSERT_TRUE(WriteCameraPhoto(jpg, camera, GetParam().damage));
  ASSERT_NO_FATAL_FAILURE(Resave(jpg, jxr));
  const std::string group = "[" + MakerNoteKindName(camera.Kind) + "]";
  Listing expected = ExifToolCameraMetadata(ExifToolTags(jpg), group);
  ASSERT_FALSE(ExifToolGroup(expected, "[InteropIFD]").empty());
  ASSERT_FALSE(ExifToolGroup(expected, group).empty());
  if (camera.Orientation >= 5)
    std::swap(expected.at("[ExifIFD] ExifImageWidth"), expected.at("[ExifIFD] ExifImageHeight"));

  for (const std::string ext : {"jpg", "tif"}) {
    const std::string out = dir.file("from_jxr." + ext), direct = dir.file("direct." + ext);
    ASSERT_NO_FATAL_FAILURE(Resave(jxr, out));
    ASSERT_NO_FATAL_FAILURE(Resave(jpg, direct));
    const Listing listed = ExifToolTags(out);
    EXPECT_EQ(ExifToolChanges(expected, ExifToolCameraMetadata(listed, group), {}), std::vector<std::string>{}) << ext;
    // The picture is upright in the HD Photo file, and says so wherever it goes.
    const auto orientation = listed.find("[IFD0] Orientation");
    if (orientation != listed.end()) {
      EXPECT_EQ(orientation->second, std::vector<std::string>{"Horizontal (normal)"});
    }
    EXPECT_EQ(NewWarnings(ExifToolWarnings(direct), ExifToolWarnings(out)), std::vector<std::string>{}) << ext;
    // The main directory as the same save of the camera's JPEG writes it, and nothing of the
    // HD Photo file's own tags: but the orientation and a TIFF page's layout (the picture is
    // upright), the resolution (the HD Photo file states one where the camera stated none)
    // and the page number the TIFF writer states of any page read from a TIFF structure.
    std::set<std::string> page{"[IFD0] Orientation", "[IFD0] XResolution", "[IFD0] YResolution",
                               "[IFD0] ResolutionUnit"};
    if (ext == "tif")
      page.insert({"[IFD0] ImageWidth", "[IFD0] ImageHeight", "[IFD0] RowsPerStrip", "[IFD0] StripOffsets",
                   "[IFD0] StripByteCounts", "[IFD0] PageNumber"});
    EXPECT_EQ(ExifToolChanges(ExifToolGroup(ExifToolTags(direct), "[IFD0]"), ExifToolGroup(listed, "[IFD0]"), page),
              std::vector<std::string>{})
        << ext;
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, HdPhotoExifSource, testing::ValuesIn(kCameraSources),
                         [](const auto& info) { return std::string(info.param.name); });

// The camera's texts, with no EXIF directory beside them.
const std::map<std::string, std::string> kTexts = {
    {"Make", "Maker"}, {"Model", "Model X"}, {"Artist", "A. Person"}, {"ImageDescription", "A view"},
    {"Software", "Firmware 1.0"}};

void AddTexts(TiffBuilder::Directory& d) {
  d.Ascii(0x010E, kTexts.at("ImageDescription"))
      .Ascii(0x010F, kTexts.at("Make"))
      .Ascii(0x0110, kTexts.at("Model"))
      .Ascii(0x0131, kTexts.at("Software"))
      .Ascii(0x013B, kTexts.at("Artist"));
}

// A JPEG whose EXIF block holds the texts alone.
void WriteJpegWithTexts(const TempDir& dir, const std::string& path) {
  const std::string base = dir.file("base.jpg");
  ASSERT_EQ(bwtest::Run(std::string(kConvert) + " -size 16x8 gradient:red-blue " + Quote(base)).exit_code, 0);
  TiffBuilder block;
  AddTexts(block.Page());
  WriteFileBytes(path, JpegWithExif(ReadFileBytes(base), block.Build()));
}

// A TIFF page of 2 x 2 pixels that holds the texts and no EXIF directory.
void WriteTiffWithTexts(const TempDir&, const std::string& path) {
  TiffBuilder tiff;
  const uint32_t pixels = tiff.AddData({200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90});
  TiffBuilder::Directory& page = tiff.Page();
  page.Short(0x0100, 2).Short(0x0101, 2).Shorts(0x0102, {8, 8, 8}).Short(0x0103, 1).Short(0x0106, 2);
  AddTexts(page);
  page.Long(0x0111, pixels).Short(0x0115, 3).Short(0x0116, 2).Long(0x0117, 12);
  WriteFileBytes(path, tiff.Build());
}

struct TextsSource {
  const char* name;
  const char* ext;
  void (*write)(const TempDir&, const std::string&);
};

void PrintTo(const TextsSource& s, std::ostream* out) { *out << s.name; }

const TextsSource kTextsSources[] = {{"Jpeg", "jpg", WriteJpegWithTexts}, {"Tiff", "tif", WriteTiffWithTexts}};

class HdPhotoTextsSource : public testing::TestWithParam<TextsSource> {};

// A photo whose texts stand in the main directory with no EXIF directory beside them, saved
// as HD Photo (whose directory then holds the texts and no EXIF directory), then opened and
// saved as JPEG and as TIFF: each keeps every text.
TEST_P(HdPhotoTextsSource, KeepsTheCameraTextsOnToJpegAndTiff) {
  ASSERT_TRUE(ToolsInstalled({"exiftool", kConvert}));
  TempDir dir;
  const std::string source = dir.file(std::string("source.") + GetParam().ext), jxr = dir.file("texts.jxr");
  ASSERT_NO_FATAL_FAILURE(GetParam().write(dir, source));
  ASSERT_NO_FATAL_FAILURE(Resave(source, jxr));
  Listing expected;
  for (const auto& [tag, text] : kTexts) expected["[IFD0] " + tag] = {text};
  const Listing in_jxr = ExifToolTags(jxr);
  ASSERT_TRUE(ExifToolGroup(in_jxr, "[ExifIFD]").empty());
  for (const auto& [tag, text] : expected) ASSERT_EQ(in_jxr.count(tag), 1u) << tag;

  for (const std::string ext : {"jpg", "tif"}) {
    const std::string out = dir.file("from_jxr." + ext);
    ASSERT_NO_FATAL_FAILURE(Resave(jxr, out));
    const Listing listed = ExifToolTags(out);
    for (const auto& [tag, text] : expected) {
      const auto found = listed.find(tag);
      EXPECT_TRUE(found != listed.end() && found->second == text) << ext << " " << tag;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, HdPhotoTextsSource, testing::ValuesIn(kTextsSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bwtest
