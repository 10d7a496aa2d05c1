// The save engine carries each photo's EXIF block through when it re-encodes a JPEG, on the
// batch's road into a save folder and on the viewer's Apply over the photo itself: every tag
// exiftool listed in the source is in the output (the maker note's too, its offsets still
// right), the GPS directory exactly as it was, and nothing invented. Only the orientation
// (the pixels are saved upright), the pixel size, the thumbnail and the JFIF header change.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/options.h"
#include "batch/saveengine.h"
#include "imageio/io/image_io.h"
#include "tests/app/config_folder.h"
#include "tests/batch/batch_test_support.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"

namespace {

using Listing = std::map<std::string, std::vector<std::string>>;

class EngineExif : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
    for (const bwtest::CameraExif& c : bwtest::CameraExifCases()) {
      sources_.push_back(dir_.file(bwtest::CameraExifName(c) + ".jpg"));
      ASSERT_TRUE(bwtest::WriteCameraPhoto(sources_.back(), c));
      before_.push_back(bwtest::ExifToolTags(sources_.back()));
      warnings_.push_back(bwtest::ExifToolWarnings(sources_.back()));
    }
    TOptions* o = TOptions::GetOptions();
    o->SetSaveImagesFolder(dir_.file("out"));
    o->SetReplaceOriginalImages(false);
    o->SetConvertImages(true);
    o->SetSavingFormat(ifJpeg);
    o->SetJpegQuality(90);
    o->SetResize(false);
  }

  void Run(const std::function<void(TSaveEngine&)>& start) {
    TSaveEngine* engine = TSaveEngine::GetSave();
    std::atomic<Integer> progress{0};
    std::atomic<bool> cancel{false};
    engine->SetHandles(&progress, &cancel);
    start(*engine);
    ASSERT_TRUE(bwtest::PumpUntil([&] { return !engine->Running(); }, 120000));
    ASSERT_TRUE(engine->Failures().empty()) << engine->Failures().front().Reason;
    TSaveEngine::FreeSave();
  }

  // The camera photos Sources (one of each case) saved by the viewer's Apply over themselves,
  // or by the batch as JPEGs into the save folder: the files written.
  std::vector<std::string> SaveOnTheRoad(bool apply, const std::vector<std::string>& Sources) {
    if (apply) {
      for (const std::string& source : Sources) Run([&](TSaveEngine& e) { e.SaveFile(source, {}, true, {}); });
      return Sources;
    }
    Run([&](TSaveEngine& e) { e.SaveFiles(Sources, ""); });
    std::vector<std::string> outputs;
    for (const bwtest::CameraExif& c : bwtest::CameraExifCases())
      outputs.push_back(dir_.file("out/" + bwtest::CameraExifName(c) + ".jpg"));
    return outputs;
  }

  static std::string MakerGroup(size_t i) {
    return "[" + bwtest::MakerNoteKindName(bwtest::CameraExifCases()[i].Kind) + "]";
  }

  bwtest::ConfigFolder config_;
  bwtest::TempDir dir_;
  std::vector<std::string> sources_;
  std::vector<Listing> before_;
  std::vector<std::vector<std::string>> warnings_;
};

TEST_P(EngineExif, JpegOutputsKeepEveryTagOfEachMakerNoteKind) {
  const bool apply = GetParam();
  const std::vector<std::string> outputs = SaveOnTheRoad(apply, sources_);
  for (size_t i = 0; i < outputs.size(); ++i) {
    SCOPED_TRACE(outputs[i]);
    const Listing after = bwtest::ExifToolTags(outputs[i]);
    EXPECT_EQ(bwtest::ExifToolGroup(after, "[GPS]"), bwtest::ExifToolGroup(before_[i], "[GPS]"));
    EXPECT_EQ(bwtest::ExifToolChanges(before_[i], after, {"[IFD0] Orientation", "[ExifIFD] ExifImageWidth",
                                                                   "[ExifIFD] ExifImageHeight", "[IFD1]", "[JFIF]"}),
              std::vector<std::string>{});
    EXPECT_EQ(bwtest::NewWarnings(warnings_[i], bwtest::ExifToolWarnings(outputs[i])), std::vector<std::string>{});
  }
}

// A photo whose EXIF block fills its segment, taken with the camera held upright: the block
// written with the upright pixels has no room for a thumbnail, but states their
// orientation, never the one the photo was taken with.
TEST_P(EngineExif, ABlockThatFillsItsSegmentStatesTheUprightOrientation) {
  const bool apply = GetParam();
  const std::string photo = dir_.file("long.jpg"), text = dir_.file("text.txt");
  const std::string description(64000, 'd');
  bwtest::WriteFileBytes(text, std::vector<uint8_t>(description.begin(), description.end()));
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 64x48 gradient:red-blue -sampling-factor 2x2 " +
                        bwtest::Quote(photo) + " && exiftool -q -overwrite_original -Make=Maker -Orientation#=6 " +
                        bwtest::Quote("-ImageDescription<=" + text) + " " + bwtest::Quote(photo))
                .exit_code,
            0);
  if (apply) Run([&](TSaveEngine& e) { e.SaveFile(photo, {}, true, {}); });
  else Run([&](TSaveEngine& e) { e.SaveFiles({photo}, ""); });
  const std::string out = apply ? photo : dir_.file("out/long.jpg");
  EXPECT_EQ(bwtest::Run("exiftool -s -s -s -n -Orientation -ImageWidth -ImageHeight " + bwtest::Quote(out)).out,
            "1\n48\n64\n");
  EXPECT_EQ(bwtest::Run("exiftool -b -ImageDescription " + bwtest::Quote(out)).out, description);
  EXPECT_EQ(bwtest::Run("exiftool -validate -warning -a " + bwtest::Quote(out)).out.find("rror"), std::string::npos);
}

// The thumbnail made for the saved picture is 160 pixels wide, or the picture's own size
// where it is narrower: never larger than its picture.
TEST_P(EngineExif, TheThumbnailIsNeverLargerThanThePicture) {
  const bool apply = GetParam();
  const struct {
    const char* size;
    const char* thumbnail;
  } cases[] = {{"100x68", "100 68"}, {"40x300", "40 300"}, {"320x240", "160 120"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    bwtest::TempDir dir;
    TOptions::GetOptions()->SetSaveImagesFolder(dir.file("out"));
    const std::string photo = dir.file("photo.jpg"), thumb = dir.file("thumb.jpg");
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size " + c.size + " gradient:red-blue " +
                          bwtest::Quote(photo) + " && exiftool -q -overwrite_original -Make=Maker " + bwtest::Quote(photo))
                  .exit_code,
              0);
    if (apply) Run([&](TSaveEngine& e) { e.SaveFile(photo, {}, true, {}); });
    else Run([&](TSaveEngine& e) { e.SaveFiles({photo}, ""); });
    const std::string out = apply ? photo : dir.file("out/photo.jpg");
    ASSERT_EQ(bwtest::Run("exiftool -q -b -ThumbnailImage " + bwtest::Quote(out) + " > " + bwtest::Quote(thumb)).exit_code, 0);
    EXPECT_EQ(bwtest::Run("/usr/bin/identify -format '%w %h' " + bwtest::Quote(thumb)).out, c.thumbnail);
  }
}

// A resized photo's EXIF states the size it is saved at, where its source stated one, and
// states none where the source did not.
TEST_F(EngineExif, APixelSizeStatedFollowsTheResize) {
  const struct {
    const char* tags;
    const char* size;  // what exiftool reads back, "" for no tag
  } cases[] = {{"-ExifImageWidth=64 -ExifImageHeight=48", "40 30"}, {"-Make=Maker", ""}};
  TOptions* o = TOptions::GetOptions();
  o->SetResize(true);
  o->SetResizeSizeMode(rtPixels);
  o->SetHaveResizeWidth(true);
  o->SetHaveResizeHeight(false);
  o->SetResizeWidth(40);
  o->SetResizeKeepRatio(true);
  o->SetResizeNotSmallImages(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags);
    bwtest::TempDir dir;
    o->SetSaveImagesFolder(dir.file("out"));
    const std::string photo = dir.file("photo.jpg");
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 64x48 gradient:red-blue " + bwtest::Quote(photo)).exit_code, 0);
    ASSERT_EQ(bwtest::Run("exiftool -q -overwrite_original " + std::string(c.tags) + " " + bwtest::Quote(photo)).exit_code, 0);
    Run([&](TSaveEngine& e) { e.SaveFiles({photo}, ""); });
    EXPECT_EQ(bwtest::ExifToolPixelSize(dir.file("out/photo.jpg")), c.size);
  }
}

// A photo whose source is a TIFF (one this program made of a camera's JPEG) keeps its
// camera's EXIF as a JPEG does: converted to JPEG by the batch, or written over itself as a
// TIFF by the viewer's Apply.
TEST_P(EngineExif, TiffSourcesKeepTheCamerasExif) {
  const bool apply = GetParam();
  std::vector<std::string> tiffs;
  std::vector<Listing> before;
  for (size_t i = 0; i < sources_.size(); ++i) {
    tiffs.push_back(dir_.file(bwtest::CameraExifName(bwtest::CameraExifCases()[i]) + ".tif"));
    TPxImageIO io;
    io.LoadFromFile(sources_[i]);
    io.SaveToFile(tiffs.back());
    ASSERT_FALSE(io.Aborting());
    before.push_back(bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags(tiffs.back()), MakerGroup(i)));
    ASSERT_FALSE(bwtest::ExifToolGroup(before.back(), MakerGroup(i)).empty());
  }
  const std::vector<std::string> outputs = SaveOnTheRoad(apply, tiffs);
  for (size_t i = 0; i < outputs.size(); ++i) {
    SCOPED_TRACE(outputs[i]);
    const Listing after = bwtest::ExifToolCameraMetadata(bwtest::ExifToolTags(outputs[i]), MakerGroup(i));
    EXPECT_EQ(bwtest::ExifToolChanges(before[i], after, {"[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight"}),
              std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, EngineExif, testing::Bool(),
                         [](const auto& info) { return info.param ? "ViewerApply" : "BatchIntoASaveFolder"; });

}  // namespace
