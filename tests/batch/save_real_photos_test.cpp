// The engine on real photos: twenty JPEG files made by ImageMagick and tagged by exiftool
// (camera, date, GPS, orientations 1, 6 and 8), saved into each output format with each
// way of resizing, then checked by the same tools: the sizes, the pixels upright, and for
// JPEG output the source's EXIF with orientation 1 and a thumbnail 160 pixels wide.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/options.h"
#include "batch/saveengine.h"
#include "tests/app/config_folder.h"
#include "tests/batch/batch_test_support.h"
#include "tests/support/tool_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 20;
// The upright picture is 600 x 400: red in its top-left corner, green in its top-right.
constexpr int kWidth = 600, kHeight = 400;

int OrientationOf(int i) { return i % 3 == 0 ? 1 : i % 3 == 1 ? 6 : 8; }

class RealPhotosTest : public bwtest::ToolFileSuite<RealPhotosTest> {
 public:
  static std::vector<bwtest::ToolCommand> Commands() {
    std::vector<bwtest::ToolCommand> commands;
    for (int i = 0; i < kPhotos; ++i) {
      const int orientation = OrientationOf(i);
      // Stored turned so that the orientation tag turns it upright again.
      const std::string turn = orientation == 6 ? " -rotate -90" : orientation == 8 ? " -rotate 90" : "";
      const std::string name = "p" + std::to_string(i) + ".jpg";
      commands.push_back(
          {name, std::string(bwtest::kConvert) + " -size 600x400 \"gradient:#c0a080-#304060\" -fill '#FF0000' -draw 'rectangle 0,0 99,79'" +
                     " -fill '#00FF00' -draw 'rectangle 500,0 599,79'" + turn + " -quality 92 %s && exiftool -q -overwrite_original" +
                     " -Make=Brackcam -Model='Test " + std::to_string(i) + "' '-DateTimeOriginal=2024:05:06 07:08:09'" +
                     " -GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=9.25 -GPSLongitudeRef=E" +
                     " -Orientation#=" + std::to_string(orientation) + " %s"});
    }
    return commands;
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(Files().made()) << Files().failure();
    for (int i = 0; i < kPhotos; ++i) sources_.push_back(Files().path("p" + std::to_string(i) + ".jpg"));
  }

  // Saves every photo into out/ and waits for the batch's end.
  void SaveAll(TSaveImageFormat format) {
    TOptions* o = TOptions::GetOptions();
    o->SetSaveImagesFolder(dir_.file("out"));
    o->SetReplaceOriginalImages(false);
    o->SetConvertImages(true);
    o->SetSavingFormat(format);
    o->SetJpegQuality(90);
    o->SetTIFFCompression(ioTIFF_LZW);
    TSaveEngine* engine = TSaveEngine::GetSave();
    std::atomic<Integer> progress{0};
    std::atomic<bool> cancel{false};
    engine->SetHandles(&progress, &cancel);
    engine->SaveFiles(sources_, "");
    ASSERT_TRUE(bwtest::PumpUntil([&] { return !engine->Running(); }, 120000));
    EXPECT_EQ(progress, 100);
    EXPECT_TRUE(engine->Failures().empty()) << engine->Failures().front().Reason;
    TSaveEngine::FreeSave();
  }

  std::string Output(int i, const char* ext) const { return dir_.file("out/p" + std::to_string(i) + ext); }

  bwtest::ConfigFolder config_;
  bwtest::TempDir dir_;
  std::vector<std::string> sources_;
};

struct Branch {
  const char* name;
  bool resize;
  TResizeSizeType mode;
  bool keep;
  bool have_w, have_h;
  int w, h;
  int want_w, want_h;  // from the upright 600 x 400
};

struct FormatCase {
  TSaveImageFormat format;
  const char* ext;
};

const Branch kBranches[] = {
    {"NoResize", false, rtPixels, true, true, false, 0, 0, 600, 400},
    {"FitInPixels", true, rtPixels, true, true, false, 300, 300, 300, 200},
    {"WidthThenHeightInPixels", true, rtPixels, false, true, true, 450, 150, 225, 150},
    {"PercentKeepRatio", true, rtPercent, true, true, false, 50, 50, 300, 200},
    {"PercentWidthThenHeight", true, rtPercent, false, true, true, 50, 50, 150, 100},
};
const FormatCase kFormats[] = {{ifJpeg, ".jpg"}, {ifGif, ".gif"}, {ifPNG, ".png"}, {ifTIFF, ".tif"}};

// What ImageMagick reads in each file: "W H" and the colours near the top corners, "red",
// "green" or "other", in one run over all the files.
std::vector<std::string> Probe(const std::vector<std::string>& files) {
  const std::string left = "p{int(w/12),int(h/12)}", right = "p{w-1-int(w/12),int(h/12)}";
  const auto colour = [](const std::string& at) {
    return "%[fx:" + at + ".r>0.8&&" + at + ".g<0.25?1:(" + at + ".g>0.8&&" + at + ".r<0.25?2:0)]";
  };
  std::string command = std::string(bwtest::kConvert);
  for (const std::string& f : files) command += " " + bwtest::Quote(f + "[0]");
  command += " -format '%w %h " + colour(left) + " " + colour(right) + "\\n' info:";
  std::istringstream out(bwtest::Run(command).out);
  std::vector<std::string> seen;
  const char* names[] = {"other", "red", "green"};
  int w, h, l, r;
  while (out >> w >> h >> l >> r)
    seen.push_back(std::to_string(w) + " " + std::to_string(h) + " " + names[l % 3] + " " + names[r % 3]);
  return seen;
}

TEST_F(RealPhotosTest, EveryFormatAndResizeGivesUprightPicturesOfTheSize) {
  for (const FormatCase& f : kFormats) {
    for (const Branch& b : kBranches) {
      SCOPED_TRACE(std::string(f.ext) + " " + b.name);
      TOptions* o = TOptions::GetOptions();
      o->SetResize(b.resize);
      o->SetResizeSizeMode(b.mode);
      o->SetResizeKeepRatio(b.keep);
      o->SetResizeNotSmallImages(true);
      o->SetHaveResizeWidth(b.have_w);
      o->SetHaveResizeHeight(b.have_h);
      o->SetResizeWidth(b.w);
      o->SetResizeHeight(b.h);
      o->SetResizeFilter(rfLanczos3);
      fs::remove_all(dir_.file("out"));
      SaveAll(f.format);
      std::vector<std::string> outputs;
      for (int i = 0; i < kPhotos; ++i) outputs.push_back(Output(i, f.ext));
      // The size, and upright, not mirrored: red stays top left, green top right.
      const std::string want = std::to_string(b.want_w) + " " + std::to_string(b.want_h) + " red green";
      EXPECT_EQ(Probe(outputs), std::vector<std::string>(kPhotos, want));
    }
  }
}

TEST_F(RealPhotosTest, JpegOutputsKeepTheExifWithOrientation1AndA160PixelThumbnail) {
  TOptions* o = TOptions::GetOptions();
  o->SetResize(true);
  o->SetResizeSizeMode(rtPixels);
  o->SetResizeKeepRatio(true);
  o->SetResizeWidth(300);
  o->SetResizeHeight(300);
  SaveAll(ifJpeg);
  for (int i = 0; i < kPhotos; ++i) {
    const std::string out = Output(i, ".jpg");
    const std::string tags = bwtest::Run("exiftool -s -s -s -n -Make -Model -DateTimeOriginal -GPSLatitude -GPSLongitude -Orientation " +
                                         bwtest::Quote(out))
                                 .out;
    EXPECT_EQ(tags, "Brackcam\nTest " + std::to_string(i) + "\n2024:05:06 07:08:09\n48.5\n9.25\n1\n") << out;
    const std::string thumb =
        bwtest::Run("exiftool -b -ThumbnailImage " + bwtest::Quote(out) + " | identify -format '%w %h' -").out;
    EXPECT_EQ(thumb, "160 107") << out;
  }
}

}  // namespace
