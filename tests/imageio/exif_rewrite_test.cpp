// A photo's EXIF block through the rewrites that keep it: the lossless turn with its EXIF
// refresh, and a save through the I/O object with the parameters the photo was read with
// (the viewer's Apply). Each keeps every tag exiftool listed before, the maker note's
// among them with its offsets still right, and invents none: no GPS field the photo did
// not have, no resolution it did not state. Only the orientation (the pixels are turned
// upright), the pixel size and the thumbnail (made anew from the new pixels) change on
// purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "imageio/formats/jpeg_lossless.h"
#include "imageio/io/image_io.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::CameraExif;

// What the rewrites change on purpose: the orientation, the pixel size (a turn swaps it),
// the thumbnail's page, and (for a re-encoded picture) the JFIF header.
const std::set<std::string> kOnPurpose{"[IFD0] Orientation", "[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight",
                                       "[IFD1]", "[JFIF]"};

class ExifRewrite : public testing::TestWithParam<CameraExif> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
    ASSERT_TRUE(bwtest::WriteCameraPhoto(photo_, GetParam()));
    tags_ = bwtest::ExifToolTags(photo_);
    warnings_ = bwtest::ExifToolWarnings(photo_);
    // The fixture holds what the test is about, as exiftool reads it.
    ASSERT_TRUE(tags_.count("[ExifIFD] LensModel") && tags_.count("[InteropIFD] InteropIndex") &&
                tags_.count("[GPS] GPSLatitude"));
    ASSERT_GT(std::count_if(tags_.begin(), tags_.end(),
                            [&](const auto& t) { return t.first.rfind("[" + bwtest::MakerNoteKindName(GetParam().Kind) + "]", 0) == 0; }),
              2)
        << "exiftool sees no maker note of the kind";
    // exiftool finds the maker note sound: a rewrite that spoils it shows as a new warning.
    for (const std::string& w : warnings_) ASSERT_EQ(w.find("aker"), std::string::npos) << w;
  }

  // The rewritten file holds the source's GPS tags exactly and every other tag it had. A
  // TIFF's main directory also describes its picture: tags added there are the page's own.
  void ExpectKept(const std::string& path, bool tiff = false) {
    const auto tags = bwtest::ExifToolTags(path);
    EXPECT_EQ(bwtest::ExifToolGroup(tags, "[GPS]"), bwtest::ExifToolGroup(tags_, "[GPS]"));
    std::vector<std::string> changes = bwtest::ExifToolChanges(tags_, tags, kOnPurpose);
    if (tiff)
      std::erase_if(changes, [](const std::string& c) { return c.rfind("+ [IFD0] ", 0) == 0; });
    EXPECT_EQ(changes, std::vector<std::string>{});
    std::vector<std::string> warnings = bwtest::NewWarnings(warnings_, bwtest::ExifToolWarnings(path));
    // What a JPEG's EXIF holds that a TIFF's should not, or the other way round, is the
    // source's, carried over; it does not come from the rewrite.
    if (tiff)
      std::erase_if(warnings, [](const std::string& w) {
        return w.find("is not allowed in TIFF") != std::string::npos ||
               w.find("Missing required TIFF GPS tag") != std::string::npos;
      });
    EXPECT_EQ(warnings, std::vector<std::string>{});
    // The rewritten thumbnail page states no resolution of zero either.
    for (const char* key : {"[IFD1] XResolution", "[IFD1] YResolution"})
      if (tags.count(key)) EXPECT_NE(tags.at(key).front(), "0") << key;
  }

  // The photo read and saved again by the I/O object, as the viewer's Apply does; the
  // name's extension chooses the format.
  std::string Applied(const std::string& name) {
    TPxImageIO io;
    io.LoadFromFile(photo_);
    EXPECT_FALSE(io.Aborting());
    const std::string out = dir_.file(name);
    io.SaveToFile(out);
    EXPECT_FALSE(io.Aborting());
    return out;
  }

  bwtest::TempDir dir_;
  const std::string photo_ = dir_.file("photo.jpg");
  std::map<std::string, std::vector<std::string>> tags_;
  std::vector<std::string> warnings_;
};

TEST_P(ExifRewrite, TheLosslessTurnRefreshesTheBlockItHas) {
  ASSERT_TRUE(TransformJpegFileInPlace(photo_, jtRotate90, false, jmCopyAll, TRect{}, true));
  ExpectKept(photo_);
  EXPECT_EQ(bwtest::ExifToolTags(photo_, "-n -Orientation").at("[IFD0] Orientation"), std::vector<std::string>{"1"});
  // The new thumbnail page is one the reader takes, turned like the picture (48 x 64) and,
  // the picture being narrower than a thumbnail, of its size.
  TPxImageIO io;
  io.LoadFromFile(photo_);
  ASSERT_FALSE(io.Aborting());
  ASSERT_NE(io.Params().EXIF_Bitmap(), nullptr);
  EXPECT_EQ(io.Params().EXIF_Bitmap()->Width(), 48);
  EXPECT_EQ(io.Params().EXIF_Bitmap()->Height(), 64);
}

TEST_P(ExifRewrite, ASaveWithTheParametersReadCarriesTheBlockThrough) { ExpectKept(Applied("applied.jpg")); }

TEST_P(ExifRewrite, ATiffPageWrittenWithTheParametersReadHoldsTheBlock) { ExpectKept(Applied("applied.tif"), true); }

// A lossless quarter turn swaps the pixel size a block states, and a block that stated none
// gets none.
TEST(ExifPixelSize, FollowsALosslessTurn) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
  const struct {
    const char* tags;
    const char* size;  // what exiftool reads back, "" for no tag
  } cases[] = {{"-ExifImageWidth=64 -ExifImageHeight=48", "48 64"}, {"-Make=Maker", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags);
    bwtest::TempDir dir;
    const std::string photo = dir.file("photo.jpg");
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 64x48 gradient:red-blue " + bwtest::Quote(photo)).exit_code, 0);
    ASSERT_EQ(bwtest::Run("exiftool -q -overwrite_original " + std::string(c.tags) + " " + bwtest::Quote(photo)).exit_code, 0);
    ASSERT_TRUE(TransformJpegFileInPlace(photo, jtRotate90, false, jmCopyAll, TRect{}, true));
    EXPECT_EQ(bwtest::ExifToolPixelSize(photo), c.size);
  }
}

INSTANTIATE_TEST_SUITE_P(MakerNotes, ExifRewrite, testing::ValuesIn(bwtest::CameraExifCases()),
                         [](const auto& info) { return bwtest::CameraExifName(info.param); });

}  // namespace
