// Photos whose source is a TIFF keep their camera's EXIF as a JPEG does: a camera photo
// made into a TIFF by this program, or by ImageMagick with exiftool copying the camera's
// metadata over (in the camera's byte order), saved as JPEG and as TIFF, lists in exiftool
// every tag of the TIFF's EXIF, GPS, Interop and maker-note directories and the camera's
// own texts, with their values. Each used to keep only what the parameter fields name; and
// maker notes of the layouts a move did not know were left out.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "imageio/io/image_io.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"
#include "tests/support/tiff_builder.h"

namespace {

using bwtest::CameraExif;
using Listing = std::map<std::string, std::vector<std::string>>;

enum class Maker { ThisProgram, ImageMagickAndExifTool };

std::string MakerName(Maker m) { return m == Maker::ThisProgram ? "Ours" : "Magick"; }
void PrintTo(Maker m, std::ostream* out) { *out << MakerName(m); }

// Tags a save changes on purpose: the picture's size that a JPEG states; and where a maker
// note's preview starts, a place that moves with the note (the preview read there is
// compared in the maker-note tests).
const std::set<std::string> kOnPurpose{"[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight",
                                       "[Olympus] PreviewImageStart"};

void Saved(const std::string& source, const std::string& out) {
  TPxImageIO io;
  io.LoadFromFile(source);
  EXPECT_FALSE(io.Aborting()) << source;
  io.SaveToFile(out);
  EXPECT_FALSE(io.Aborting()) << out;
}

class TiffSource : public testing::TestWithParam<std::tuple<CameraExif, Maker>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
    const auto& [exif, maker] = GetParam();
    const std::string camera = dir_.file("camera.jpg");
    ASSERT_TRUE(bwtest::WriteCameraPhoto(camera, exif));
    if (maker == Maker::ThisProgram) {
      Saved(camera, source_);
    } else {
      const std::string endian = exif.BigEndian ? " -endian MSB " : " -endian LSB ";
      const bwtest::CommandResult made =
          bwtest::Run(std::string(bwtest::kConvert) + " " + bwtest::Quote(camera) + endian + bwtest::Quote(source_) +
                          " && exiftool -q -q -overwrite_original -tagsfromfile " + bwtest::Quote(camera) + " -all:all " +
                          bwtest::Quote(source_),
                      true);
      ASSERT_EQ(made.exit_code, 0) << made.out;
    }
    maker_group_ = "[" + bwtest::MakerNoteKindName(exif.Kind) + "]";
    before_ = bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags(source_), maker_group_);
    ASSERT_FALSE(bwtest::ExifToolGroup(before_, maker_group_).empty()) << "the TIFF holds no maker note to keep";
    ASSERT_FALSE(bwtest::ExifToolGroup(before_, "[GPS]").empty());
    // What exiftool misses in the camera's own JPEG (a resolution, a YCbCr positioning) it
    // misses in a JPEG made of the TIFF too.
    warned_ = bwtest::ExifToolWarnings(source_);
    for (const std::string& w : bwtest::ExifToolWarnings(camera)) warned_.push_back(w);
  }

  void ExpectKeeps(const std::string& out) {
    SCOPED_TRACE(out);
    const Listing after = bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags(out), maker_group_);
    EXPECT_EQ(bwtest::ExifToolChanges(before_, after, kOnPurpose), std::vector<std::string>{});
    std::vector<std::string> warnings = bwtest::NewWarnings(warned_, bwtest::ExifToolWarnings(out));
    // What a camera's EXIF holds that a TIFF's should not is the camera's, carried over.
    std::erase_if(warnings, [](const std::string& w) { return w.find("is not allowed in TIFF") != std::string::npos; });
    EXPECT_EQ(warnings, std::vector<std::string>{});
  }

  bwtest::TempDir dir_;
  const std::string source_ = dir_.file("source.tif");
  std::string maker_group_;
  Listing before_;
  std::vector<std::string> warned_;
};

TEST_P(TiffSource, SavedAsJpegKeepsTheCamerasExif) {
  const std::string out = dir_.file("out.jpg");
  Saved(source_, out);
  ExpectKeeps(out);
}

TEST_P(TiffSource, SavedAsTiffKeepsTheCamerasExif) {
  const std::string out = dir_.file("out.tif");
  Saved(source_, out);
  ExpectKeeps(out);
}

std::string TiffSourceName(const testing::TestParamInfo<std::tuple<CameraExif, Maker>>& info) {
  return bwtest::CameraExifName(std::get<0>(info.param)) + MakerName(std::get<1>(info.param)) + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Cameras, TiffSource,
                         testing::Combine(testing::ValuesIn(bwtest::CameraExifCases()),
                                          testing::Values(Maker::ThisProgram, Maker::ImageMagickAndExifTool)),
                         TiffSourceName);
// Notes an editor moved, that hold directories of their own, or of layouts no dialect
// names (a directory after an unknown signature, a text, a record) are carried too.
INSTANTIATE_TEST_SUITE_P(LessCommonNotes, TiffSource,
                         testing::Combine(testing::ValuesIn(bwtest::CarriedNoteCases()),
                                          testing::Values(Maker::ThisProgram, Maker::ImageMagickAndExifTool)),
                         TiffSourceName);

// A 4 x 2 gray page stating a camera's make and model, an exposure time in its own
// directory (as some cameras put EXIF tags there) and a GPS directory without a version,
// but no EXIF directory: once its EXIF was only looked for in an EXIF directory.
std::vector<uint8_t> CameraPageWithoutExifDirectory(bool BigEndian) {
  bwtest::TiffBuilder b(BigEndian);
  const uint32_t pixels = b.AddData({0, 40, 80, 120, 160, 200, 240, 255});
  auto& page = b.Page();
  auto& gps = b.Dir();
  gps.Ascii(1, "S").Rationals(2, {{33, 1}, {51, 1}, {54, 1}}).Ascii(3, "E").Rationals(4, {{151, 1}, {12, 1}, {36, 1}});
  page.Long(256, 4).Long(257, 2).Short(258, 8).Short(259, 1).Short(262, 1).Ascii(271, "Pentax").Ascii(272, "K-1")
      .Long(273, pixels).Short(277, 1).Long(278, 2).Long(279, 8).Rational(33434, 1, 125).Pointer(0x8825, b.IndexOf(gps));
  return b.Build();
}

TEST(TiffSourceWithoutExifDirectory, KeepsTheCameraAndTheLocation) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    bwtest::TempDir dir;
    const std::string source = dir.file("source.tif");
    bwtest::WriteFileBytes(source, CameraPageWithoutExifDirectory(big));
    const Listing before = bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags(source), "");
    ASSERT_EQ(before.count("[IFD0] ExposureTime"), 1u);
    ASSERT_EQ(bwtest::ExifToolGroup(before, "[GPS]").size(), 4u);
    for (const std::string ext : {"jpg", "tif"}) {
      const std::string out = dir.file("out." + ext);
      Saved(source, out);
      EXPECT_EQ(bwtest::ExifToolChanges(before, bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags(out), ""), {}), std::vector<std::string>{})
          << ext;
    }
  }
}

// A page stored turned, whose directory states its orientation and nothing of a camera,
// keeps the orientation in a JPEG made of it, so that it shows upright there too.
TEST(TiffSourceWithoutExifDirectory, StoredTurnedKeepsItsOrientation) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
  bwtest::TempDir dir;
  const std::string source = dir.file("turned.tif"), out = dir.file("turned.jpg");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 16x8 gradient: -orient RightTop " + bwtest::Quote(source)).exit_code,
            0);
  ASSERT_EQ(bwtest::Run("exiftool -s3 -n -Orientation " + bwtest::Quote(source)).out, "6\n");
  Saved(source, out);
  EXPECT_EQ(bwtest::Run("exiftool -s3 -n -Orientation " + bwtest::Quote(out)).out, "6\n");
}

// A TIFF that states only what every writer states (a resolution, the colorimetry) holds
// no EXIF: its JPEG gets no EXIF segment.
TEST(TiffSourceWithoutExifDirectory, OfNoCameraGivesAJpegNoExif) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
  bwtest::TempDir dir;
  const std::string source = dir.file("plain.tif"), out = dir.file("plain.jpg");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 16x8 gradient: " + bwtest::Quote(source)).exit_code, 0);
  ASSERT_FALSE(bwtest::ExifToolGroup(bwtest::ExifToolTags(source), "[IFD0]").empty());
  Saved(source, out);
  const Listing after = bwtest::ExifToolTags(out);
  EXPECT_TRUE(bwtest::ExifToolGroup(after, "[IFD0]").empty());
  EXPECT_TRUE(bwtest::ExifToolGroup(after, "[ExifIFD]").empty());
}

// Where a damaged pointer of a camera's TIFF page leads: into the picture's pixels, or back
// to a directory already read.
enum class Stray {
  None,
  GpsIntoThePixels,
  ExifIntoThePixels,
  GpsAtTheMainDirectory,
  ExifAtTheMainDirectory,
  GpsAtTheExifDirectory,
  InteropAtTheMainDirectory,
  InteropAtTheExifDirectory,
};

struct StrayPointer {
  const char* name;
  Stray stray;
  // What exiftool lists of the page without the damage that the damage takes away: the
  // directory the pointer no longer leads to, and what only it led to.
  std::set<std::string> gone;
};

void PrintTo(const StrayPointer& s, std::ostream* out) { *out << s.name; }

const StrayPointer kStrayPointers[] = {
    {"GpsIntoThePixels", Stray::GpsIntoThePixels, {"[GPS]"}},
    {"ExifIntoThePixels", Stray::ExifIntoThePixels, {"[ExifIFD]", "[InteropIFD]"}},
    {"GpsAtTheMainDirectory", Stray::GpsAtTheMainDirectory, {"[GPS]"}},
    {"ExifAtTheMainDirectory", Stray::ExifAtTheMainDirectory, {"[ExifIFD]", "[InteropIFD]"}},
    {"GpsAtTheExifDirectory", Stray::GpsAtTheExifDirectory, {"[GPS]"}},
    {"InteropAtTheMainDirectory", Stray::InteropAtTheMainDirectory, {"[InteropIFD]"}},
    {"InteropAtTheExifDirectory", Stray::InteropAtTheExifDirectory, {"[InteropIFD]"}},
};

// A camera's 8 x 4 page of 16-bit gray with EXIF, Interop and GPS directories, one pointer
// led astray, or left out (LeftOut). The picture is dark but for its first sample: read as a
// directory, the white sample states more entries than the file holds, and the dark ones
// make small tags (each GPS tag among them) of any type, with counts larger than the file.
std::vector<uint8_t> CameraPageWithStrayPointer(bool BigEndian, Stray s, bool LeftOut = false) {
  bwtest::TiffBuilder b(BigEndian);
  std::vector<uint8_t> samples;
  b.Put(samples, 0xFFFF, 2);
  for (uint32_t i = 0; i < 31; ++i) b.Put(samples, i % 13, 2);
  const uint32_t pixels = b.AddData(samples);
  auto& page = b.Page();
  auto& exif = b.Dir();
  auto& interop = b.Dir();
  auto& gps = b.Dir();
  // Pointer Tag of From leads to To, unless one of the damages it suffers is s.
  const auto point = [&](bwtest::TiffBuilder::Directory& from, uint16_t tag, size_t to, Stray into_pixels,
                         Stray at_main, Stray at_exif) {
    const bool astray = s != Stray::None && (s == into_pixels || s == at_main || s == at_exif);
    if (astray && LeftOut) return;
    if (astray && s == into_pixels) from.Long(tag, pixels);
    else if (astray && s == at_main) from.Pointer(tag, b.IndexOf(page));
    else if (astray) from.Pointer(tag, b.IndexOf(exif));
    else from.Pointer(tag, to);
  };
  interop.Ascii(1, "R98").Raw(2, 7, 4, {'0', '1', '0', '0'});
  gps.Ascii(1, "N").Rationals(2, {{54, 1}, {19, 1}, {3050, 100}}).Ascii(3, "E").Rationals(4, {{10, 1}, {8, 1}, {125, 100}});
  exif.Rational(33434, 1, 125).Raw(36864, 7, 4, {'0', '2', '3', '0'}).Ascii(36867, "2024:05:06 07:08:09");
  point(exif, 0xA005, b.IndexOf(interop), Stray::None, Stray::InteropAtTheMainDirectory,
        Stray::InteropAtTheExifDirectory);
  page.Long(256, 8).Long(257, 4).Short(258, 16).Short(259, 1).Short(262, 1).Ascii(271, "Pentax").Ascii(272, "K-1")
      .Long(273, pixels).Short(277, 1).Long(278, 4).Long(279, uint32_t(samples.size()));
  point(page, 0x8769, b.IndexOf(exif), Stray::ExifIntoThePixels, Stray::ExifAtTheMainDirectory, Stray::None);
  point(page, 0x8825, b.IndexOf(gps), Stray::GpsIntoThePixels, Stray::GpsAtTheMainDirectory,
        Stray::GpsAtTheExifDirectory);
  return b.Build();
}

class TiffSourceStrayPointer : public testing::TestWithParam<std::tuple<StrayPointer, bool>> {};

// The directory a stray pointer leads to is no directory of the page's (exiftool: "Bad GPS
// directory", or a loop it does not follow): it was saved as one, a place at 0 degrees with
// an altitude of 0 m, a time of 00:00:00 and reference letters read from the pixels, or an
// EXIF directory holding the page's size and strips. Every save of it, and a JPEG made of
// its HD Photo file, lists what the same save of the page lists where the pointer is left
// out, and warns of nothing more.
TEST_P(TiffSourceStrayPointer, SavesNoDirectoryItDoesNotHold) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  const auto& [stray, big] = GetParam();
  bwtest::TempDir dir;
  const Listing whole = bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags([&] {
    const std::string sound = dir.file("sound.tif");
    bwtest::WriteFileBytes(sound, CameraPageWithStrayPointer(big, Stray::None));
    return sound;
  }()), "");
  for (const std::string& group : stray.gone) ASSERT_FALSE(bwtest::ExifToolGroup(whole, group).empty()) << group;
  for (const bool left_out : {true, false}) {
    const std::string source = dir.file(left_out ? "without.tif" : "astray.tif");
    bwtest::WriteFileBytes(source, CameraPageWithStrayPointer(big, stray.stray, left_out));
    for (const std::string ext : {".jpg", ".tif", ".jxr", ".jxr.jpg"})
      Saved(ext == ".jxr.jpg" ? source + ".jxr" : source, source + ext);
  }
  for (const std::string ext : {".jpg", ".tif", ".jxr", ".jxr.jpg"}) {
    SCOPED_TRACE(ext);
    const std::string without = dir.file("without.tif") + ext, astray = dir.file("astray.tif") + ext;
    const Listing expected = bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags(without), "");
    for (const std::string& group : stray.gone) EXPECT_TRUE(bwtest::ExifToolGroup(expected, group).empty()) << group;
    EXPECT_EQ(bwtest::ExifToolChanges(expected, bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags(astray), ""), {}),
              std::vector<std::string>{});
    EXPECT_EQ(bwtest::NewWarnings(bwtest::ExifToolWarnings(without), bwtest::ExifToolWarnings(astray)),
              std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Pointers, TiffSourceStrayPointer,
                         testing::Combine(testing::ValuesIn(kStrayPointers), testing::Bool()), [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "BigEndian" : "LittleEndian");
                         });

}  // namespace
