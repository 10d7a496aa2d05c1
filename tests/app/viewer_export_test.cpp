// A user's whole road through the program's own windows: the browser opens on a folder of
// photos, a double-click opens one, three sliders move, a text watermark is added, and Export
// saves it through the dialog as PNG into a new folder. The saved file is the viewer's
// composed picture at 100 %, pixel for pixel, and the browser shows the save folder after.
// Run once more on a real X server under Xvfb, leaving screenshots of the edit sheet and the
// dialog in the build's artifacts folder.
#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/programblock.h"
#include "app/renderengine.h"
#include "app/singleframe.h"
#include "batch/saveform.h"
#include "batch/watermark_engine.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/bitmap.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"
#include "platform/widgets/rollpanel.h"
#include "tests/app/config_folder.h"
#include "tests/app/xvfb_rerun.h"
#include "tests/batch/batch_test_support.h"

namespace {

namespace fs = std::filesystem;
using bwtest::PumpUntil;
using bwtest::Quote;

// Set by the run under Xvfb: the folder the screenshots of the screen go to.
constexpr const char* kShotsVariable = "BW_VIEWER_EXPORT_SHOTS";
using bwtest::kArtifacts;

void Screenshot(QWidget* window, const std::string& name) { bwtest::Screenshot(window, name, kShotsVariable); }

// A click on a check or radio box's mark: a box stretched over a row takes no click beyond
// its text.
void ClickBox(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

// Picks the entry of the popup menu that the next call opens.
void ChooseFromNextMenu(const QString& entry) {
  QTimer::singleShot(100, [entry] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      if (action->text() == entry) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  });
}

TEST(ViewerExport, FromTheBrowserToAPngInANewFolder) {
  bwtest::ConfigFolder config;
  bwtest::TempDir pictures, data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  fs::create_directories(kArtifacts);
  const fs::path album = pictures.path() / "harbour";
  const fs::path target = pictures.path() / "exported";
  fs::create_directories(album);
  for (const char* name : {"pier.jpg", "quay.jpg"})
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 320x240 plasma:fractal -seed 7 " +
                          Quote((album / name).string()))
                  .exit_code,
              0);
  fs::create_directories(config.path() / "Brackwater");
  std::ofstream(config.IniFile()) << "[Brackwater Options]\nLastFolder=" << album.string()
                                  << "\nMaximized=False\nWLeft=0\nWTop=0\nWWidth=1400\nWHeight=900\n"
                                     "ConvertImages=False\nResize=False\n";

  TProgramWindows windows({});
  TMainForm& form = windows.Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TMultiFrame* browser = form.MultiFrame;
  TSingleFrame* viewer = form.SingleFrame;
  ASSERT_TRUE(PumpUntil([&] { return browser->ImagesMView->ImageCount() == 2; })) << "the last folder did not open";

  // A double-click on the first thumbnail opens it.
  TPxImageMView* grid = browser->ImagesMView;
  const QPoint thumb(grid->ImageX(0) - grid->ViewX() + grid->ThumbWidth() / 2,
                     grid->ImageY(0) - grid->ViewY() + grid->ThumbHeight() / 2);
  const std::string photo = grid->ImageFileName(0);
  // A real double-click: press and release, then the second press as a double-click.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, thumb);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, thumb);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, thumb);
  ASSERT_TRUE(PumpUntil([&] {
    return viewer->isVisible() && viewer->ViewFileName() == photo && !viewer->SingleView->PaintLocked() &&
           viewer->SingleView->IO().AsyncRunning() == 0;
  }));

  // Three sliders, moved with the keys while each has the focus.
  viewer->PageControl->setCurrentIndex(0);
  const struct {
    QSlider* slider;
    Qt::Key key;
    int presses;
  } moves[] = {
      {viewer->BrightnessBar, Qt::Key_PageUp, 2},
      {viewer->ContrastBar, Qt::Key_PageUp, 1},
      {viewer->SaturationBar, Qt::Key_PageDown, 3},
  };
  for (const auto& m : moves) {
    m.slider->setFocus();
    for (int i = 0; i < m.presses; ++i) QTest::keyClick(m.slider, m.key);
  }
  const TRenderOptions& adjusted = viewer->RenderEngine->RenderOptions;
  EXPECT_EQ(adjusted.Brightness, 20);
  EXPECT_EQ(adjusted.Contrast, 10);
  EXPECT_EQ(adjusted.Saturation, -30);
  ASSERT_TRUE(PumpUntil([&] { return viewer->ApplyButton->isEnabled(); }));

  // A text watermark from the "Add Watermark" menu.
  viewer->PageControl->setCurrentIndex(1);
  ChooseFromNextMenu("Text");
  QTest::mouseClick(viewer->AddWatermarkButton, Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return viewer->WatermarkEngine->CurrentTemplate->WatermarksCount() == 1; }));
  QTest::qWait(300);

  ASSERT_TRUE(PumpUntil([&] { return !viewer->SingleView->TransitionRunning(); }));
  // The composed picture at 100 %, as the view shows it.
  viewer->PageControl->setCurrentIndex(0);
  viewer->ZoomSize->lineEdit()->selectAll();
  QTest::keyClicks(viewer->ZoomSize->lineEdit(), "100%");
  QTest::keyClick(viewer->ZoomSize->lineEdit(), Qt::Key_Return);
  viewer->SingleView->SetLayersCurrent(0);
  viewer->SingleView->Update();
  QTest::qWait(400);
  ASSERT_EQ(viewer->SingleView->Zoom(), 100);
  const TRenderRects r = viewer->SingleView->GetRenderRectangles();
  ASSERT_EQ(r.dxDst, 320);
  ASSERT_EQ(r.dyDst, 240);
  TPxBitmap shown(320, 240, px24RGB);
  for (int y = 0; y < 240; ++y)
    std::memcpy(shown.GetScanLine(y),
                static_cast<const Byte*>(viewer->SingleView->BackBuffer().GetScanLine(r.yDst + y)) + 3 * r.xDst,
                320 * 3);
  Screenshot(&form, "viewer-edit-sheet");

  // Export: PNG, saved into a folder that does not exist yet.
  bool dialog_seen = false;
  QTimer::singleShot(200, [&] {
    TSaveForm* dialog = SaveForm;
    ASSERT_TRUE(dialog && dialog->isVisible());
    dialog_seen = true;
    ClickBox(dialog->SaveToBox);
    dialog->SaveEdit->selectAll();
    QTest::keyClicks(dialog->SaveEdit, QString::fromStdString(target.string()));
    if (!dialog->ConvertBox->isChecked()) ClickBox(dialog->ConvertBox);
    EXPECT_TRUE(dialog->ConvertBox->isChecked());
    // The format with the arrow keys, from JPEG to PNG.
    QTest::keyClick(dialog->ImageFormatBox, Qt::Key_Home);
    QTest::keyClick(dialog->ImageFormatBox, Qt::Key_Down);
    QTest::keyClick(dialog->ImageFormatBox, Qt::Key_Down);
    EXPECT_EQ(dialog->ImageFormatBox->currentText(), "PNG");
    Screenshot(dialog, "save-dialog");
    QTest::mouseClick(dialog->StartButton, Qt::LeftButton);
  });
  QTest::mouseClick(viewer->ExportButton, Qt::LeftButton);
  ASSERT_TRUE(dialog_seen);

  // The browser comes back on the save folder, which holds the one PNG.
  ASSERT_TRUE(PumpUntil([&] {
    return browser->isVisible() && !viewer->isVisible() && browser->FolderTree->SelectedFolder() == target.string() &&
           browser->ImagesMView->ImageCount() == 1;
  })) << "the browser did not show the save folder";
  const std::string saved_file = (target / "pier.png").string();
  EXPECT_EQ(browser->ImagesMView->ImageFileName(0), saved_file);
  TPxBitmap saved;
  auto io = TPxImageIO::CreateFromBitmap(&saved);
  io->LoadFromFile(saved_file);
  ASSERT_FALSE(io->Aborting()) << io->LastFailureReason();
  saved.SetPixelFormat(px24RGB);
  EXPECT_EQ(bwtest::CountDifferentBytes(shown, saved), 0);
  // The picture is not the photo as it was: the sliders and the watermark are in it.
  TPxBitmap original;
  auto reader = TPxImageIO::CreateFromBitmap(&original);
  reader->LoadFromFile(photo);
  original.SetPixelFormat(px24RGB);
  EXPECT_GT(bwtest::CountDifferentBytes(original, saved), 320 * 240);
  viewer->WatermarkEngine->ConfirmYesNo = [](const QString&) { return false; };
}

// The same road on a real X server, with its screenshots.
TEST(ViewerExport, UnderXvfbWithScreenshots) {
  for (const char* tool : {"Xvfb", "/usr/bin/import"})
    ASSERT_TRUE(bwtest::HaveTool(tool)) << tool << ": scripts/deps installs it";
  fs::create_directories(kArtifacts);
  for (const char* shot : {"viewer-edit-sheet-xvfb.png", "save-dialog-xvfb.png"}) fs::remove(kArtifacts + "/" + shot);
  const bwtest::CommandResult run =
      bwtest::RunTestUnderXvfb("ViewerExport.FromTheBrowserToAPngInANewFolder", kShotsVariable);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  for (const char* shot : {"viewer-edit-sheet-xvfb.png", "save-dialog-xvfb.png"}) {
    ASSERT_TRUE(fs::exists(kArtifacts + "/" + shot)) << shot << "\n" << run.out;
    EXPECT_GT(fs::file_size(kArtifacts + "/" + shot), 10000u) << shot;
  }
}

}  // namespace
