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
#include "imagebase/cms/cms_builtin_cmyk.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/bitmap.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"
#include "tests/app/config_folder.h"
#include "tests/app/every_kind.h"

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

class StartupFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (photos_.path() / "every kind").string();
    ASSERT_TRUE(bwtest::MakeEveryKind(folder_));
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
  ASSERT_EQ(grid->ImageCount(), int(std::size(bwtest::kEveryKind)));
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
