// The program's own start, as a user meets it: its windows made as the program makes them,
// on a folder holding a file of every readable kind. No thumbnail is marked damaged and each
// file opens in the viewer; a CMYK JPEG shows the colours of the built-in profile. Nothing
// here sets the image layer up: it must do so itself on first use.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/programblock.h"
#include "app/singleframe.h"
#include "imageio/cms/cms_builtin_cmyk.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/bitmap.h"
#include "platform/ui/foldertree.h"
#include "platform/ui/imagemview.h"
#include "platform/ui/imageview.h"
#include "tests/app/config_folder.h"

namespace {

namespace fs = std::filesystem;
using bwtest::Quote;

bool SpinUntil(const std::function<bool()>& condition, int timeout_ms = 30000) {
  QElapsedTimer waited;
  waited.start();
  while (!condition() && waited.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

// The ink of the flat CMYK photo, as ImageMagick reads it back (255 is full ink).
constexpr const char* kCmykColour = "rgb(200,80,40)";

struct TMadeFile {
  const char* name;
  const char* make;  // ImageMagick arguments before the output name
};

const TMadeFile kEveryKind[] = {
    {"gif_static.gif", "-size 64x48 plasma:fractal -seed 1"},
    {"gif_animated.gif", "-delay 10 -size 64x48 xc:red xc:blue xc:green"},
    {"gif_interlaced.gif", "-size 64x48 gradient:red-blue -interlace GIF"},
    {"gif87.gif", "-size 64x48 gradient:green-yellow -format GIF87"},
    {"tiff_lzw.tif", "-size 64x48 plasma:fractal -seed 2 -compress LZW"},
    {"tiff_packbits.tif", "-size 64x48 plasma:fractal -seed 3 -compress RLE"},
    {"photo.png", "-size 64x48 gradient:red-blue"},
    {"photo.bmp", "-size 64x48 plasma:fractal -seed 4"},
    {"icon.ico", "-size 32x32 gradient:blue-white"},
    {"colour.ppm", "-size 64x48 plasma:fractal -seed 5"},
    {"grey.pgm", "-size 64x48 gradient:black-white"},
    {"bilevel.pbm", "-size 64x48 pattern:checkerboard"},
    {"cmyk.jpg", "-size 64x48 'xc:rgb(200,80,40)' -colorspace CMYK -quality 100"},
    {"photo.jpg", "-size 64x48 plasma:fractal -seed 6"},
    {"targa.tga", "-size 64x48 plasma:fractal -seed 7"},
    {"targa_rle.tga", "-size 64x48 plasma:fractal -seed 8 -compress RLE"},
    {"paint.pcx", "-size 64x48 plasma:fractal -seed 9"},
    {"pages.dcx", "-size 64x48 plasma:fractal -seed 10"},
    {"photo.jp2", "-size 64x48 plasma:fractal -seed 11"},
    {"layers.psd", "-size 64x48 plasma:fractal -seed 12"},
    {"phone.wbmp", "-size 64x48 pattern:checkerboard"},
};

class StartupFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (photos_.path() / "every kind").string();
    fs::create_directories(folder_);
    for (const TMadeFile& file : kEveryKind) {
      std::string make = file.make;
      // GIF87 is asked for by the output's coder prefix.
      std::string out = (fs::path(folder_) / file.name).string();
      if (make.find("-format GIF87") != std::string::npos) {
        make = make.substr(0, make.find(" -format GIF87"));
        out = "GIF87:" + out;
      }
      ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " " + make + " " + Quote(out)).exit_code, 0) << file.name;
    }
    fs::create_directories(config_.path() / "Brackwater");
    std::ofstream(config_.IniFile()) << "[Brackwater Options]\nLastFolder=" << folder_
                                     << "\nCheckUpdatesOnStartup=False\nMaximized=False\nWWidth=1400\nWHeight=900\n";
  }

  bwtest::ConfigFolder config_;
  bwtest::TempDir photos_;
  std::string folder_;
};

TEST_F(StartupFormatsTest, EveryReadableKindShowsInTheGridAndTheViewer) {
  const TProgramWindows program({});
  TMainForm& form = program.Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TMultiFrame* browser = form.MultiFrame;
  TPxImageMView* grid = browser->ImagesMView;
  ASSERT_TRUE(SpinUntil([&] { return browser->FolderTree->SelectedFolder() == folder_; }));
  ASSERT_EQ(grid->ImageCount(), int(std::size(kEveryKind)));
  browser->ThumbSize->setCurrentIndex(0);  // 100 px: every thumbnail in view
  ASSERT_TRUE(SpinUntil([&] {
    if (grid->Loading()) return false;
    for (int i = 0; i < grid->ImageCount(); ++i)
      if (grid->ImageWidth(i) == 0 && !grid->ImageCorrupt(i)) return false;
    return true;
  }));
  for (int i = 0; i < grid->ImageCount(); ++i)
    EXPECT_FALSE(grid->ImageCorrupt(i)) << grid->ImageFileName(i) << " is marked damaged";
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  fs::create_directories(artifacts);
  form.grab().save(QString::fromStdString(artifacts + "/grid-every-format.png"));

  TSingleFrame* viewer = form.SingleFrame;
  for (int i = 0; i < grid->ImageCount(); ++i) {
    const std::string file = grid->ImageFileName(i);
    SCOPED_TRACE(file);
    viewer->ShowFrame(i);
    ASSERT_TRUE(SpinUntil([&] {
      return viewer->SingleView->IO().AsyncRunning() == 0 && viewer->ViewFileName() == file &&
             (!viewer->SingleView->PxBitmap().IsEmpty() || viewer->FailureLabel->isVisible());
    }));
    EXPECT_EQ(viewer->ViewFileName(), file);
    EXPECT_FALSE(viewer->SingleView->IO().Aborting());
    EXPECT_FALSE(viewer->FailureLabel->isVisible()) << viewer->FailureLabel->text().toStdString();
    EXPECT_FALSE(viewer->SingleView->PxBitmap().IsEmpty());

    // What the screen shows is the picture: its centre pixel at 100 %, not a view left locked
    // and black (a reader that reports its progress often did that).
    ASSERT_TRUE(SpinUntil([&] {
      return !viewer->SingleView->PaintLocked() && !viewer->SingleView->TransitionRunning();
    }));
    QCoreApplication::processEvents();
    if (fs::path(file).filename() != "gif_animated.gif") {
      TPxBitmap loaded(viewer->SingleView->PxBitmap());
      loaded.SetPixelFormat(px24RGB);
      const Byte* centre = loaded.GetScanLine(loaded.Height() / 2) + 3 * (loaded.Width() / 2);
      const TRenderRects r = viewer->SingleView->GetRenderRectangles();
      const QImage shot = viewer->SingleView->viewport()->grab().toImage();
      EXPECT_EQ(shot.pixelColor(r.xDst + loaded.Width() / 2, r.yDst + loaded.Height() / 2),
                QColor(centre[2], centre[1], centre[0]));
    }
    if (fs::path(file).filename() != "cmyk.jpg") continue;

    // The shown pixel is the file's ink through the built-in profile.
    const auto ink = bwtest::Run(std::string(bwtest::kConvert) + " " + Quote(file) + " -depth 8 cmyk:-");
    ASSERT_EQ(ink.exit_code, 0);
    ASSERT_GE(ink.out.size(), 4u);
    const TCMYK no_ink_is_255{Byte(255 - Byte(ink.out[0])), Byte(255 - Byte(ink.out[1])), Byte(255 - Byte(ink.out[2])),
                              Byte(255 - Byte(ink.out[3]))};
    const TRGB want = CmykToRgb(no_ink_is_255);
    TPxBitmap shown(viewer->SingleView->PxBitmap());
    shown.SetPixelFormat(px24RGB);
    const Byte* pixel = shown.GetScanLine(0);
    const Byte expected[3] = {want.b, want.g, want.r};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], expected[c], 2) << "channel " << c << " of " << kCmykColour;
  }
  viewer->BackToBrowser();
}

}  // namespace
