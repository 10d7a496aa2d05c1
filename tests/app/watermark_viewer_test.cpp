// The viewer with a template of three watermarks (a text with its shadow, a logo and the
// lines) over a photo, inside the main window: the template box lists it, choosing it puts
// the watermarks on the photo, and dragging the text with the mouse gives it the zone and
// offsets of where it was dropped. Run once more under Xvfb, where a screenshot of the screen
// goes to the build's artifacts folder.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/options.h"
#include "app/singleframe.h"
#include "batch/watermark_engine.h"
#include "batch/watermark_file.h"
#include "batch/woptionsform.h"
#include "imageio/io/image_io.h"
#include "ui/imageview.h"
#include "tests/app/config_folder.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using bwtest::Quote;

// Set by the run under Xvfb: where the screenshot of the screen goes.
constexpr const char* kShotVariable = "BW_WATERMARK_SCREENSHOT";

bool SpinUntil(const std::function<bool()>& condition, int timeout_ms = 20000) {
  QElapsedTimer waited;
  waited.start();
  while (!condition() && waited.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

TWatermarksArray ThreeWatermarks(const std::string& logo) {
  TWatermarkOptions text{}, mark{}, lines{};
  text.WatermarkType = wtText;
  text.PositionZone = wpRightBottom;
  text.PosX = text.PosY = 20;
  text.Text = "Brackwater";
  text.TextFont = {"DejaVu Sans", 32, 0x2C79EC, TFontStyles{fsBold}};
  text.TextOpasity = 256;
  text.Shadow = true;
  text.SOffsetX = text.SOffsetY = 4;
  text.SBlur = 25;
  text.SOpasity = 200;
  mark.WatermarkType = wtLogo;
  mark.PositionZone = wpLeftTop;
  mark.PosX = mark.PosY = 15;
  mark.LPath = logo;
  mark.LScale = 100;
  mark.LOpasity = 220;
  lines.WatermarkType = wtLines;
  lines.LinesColor = 0xE0E0E0;
  lines.LinesOpasity = 90;
  lines.LinesThickness = 12;
  lines.LinesECenterX = 30;
  lines.LinesECenterY = 20;
  return {lines, mark, text};
}

TEST(WatermarkViewer, ATemplateOfThreeOverAPhotoAndATextDragged) {
  bwtest::ConfigFolder config;
  bwtest::TempDir pictures, data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const std::string photo = pictures.file("harbour.jpg"), logo = pictures.file("logo.png");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 460x300 plasma:fractal -seed 11 " + Quote(photo)).exit_code, 0);
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) +
                        " -size 120x80 xc:none -fill '#F0D020' -draw 'circle 60,40 60,5' -fill '#2050C0' "
                        "-draw 'rectangle 30,30 90,50' " + Quote(logo)).exit_code,
            0);
  const std::string folder = TOptions::GetOptions()->TemplateDataFolder();
  ASSERT_TRUE(WriteWatermarksFile((fs::path(folder) / "three.bwt").string(), ThreeWatermarks(logo)));

  auto form = std::make_unique<TMainForm>(std::vector<std::string>{});
  auto* options_window = new TWOptionsForm(form.get());
  WOptionsForm = options_window;
  form->resize(1200, 800);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->StartupTimer->stop();
  TSingleFrame* viewer = form->SingleFrame;
  ASSERT_TRUE(SpinUntil([&] { return viewer->WatermarkEngine->Listed(); }));
  ASSERT_EQ(viewer->PresetBox->count(), 2);
  EXPECT_EQ(viewer->PresetBox->itemText(1), "three");

  viewer->ShowFrame(std::vector<std::string>{photo});
  TPxImageView& view = *viewer->SingleView;
  ASSERT_TRUE(SpinUntil([&] { return !view.PaintLocked() && view.IO().AsyncRunning() == 0; }));
  ASSERT_EQ(view.PxBitmap().Width(), 460);
  viewer->PresetBox->setCurrentIndex(1);
  TWatermarkTemplate& current = *viewer->WatermarkEngine->CurrentTemplate;
  ASSERT_EQ(current.WatermarksCount(), 3);
  EXPECT_EQ(view.LayersCount(), 5);
  EXPECT_EQ(viewer->WLayersBox->count(), 3);
  EXPECT_EQ(viewer->WLayersBox->item(1)->text(), "logo.png");
  EXPECT_TRUE(options_window->isVisible());
  for (int i = 1; i < view.LayersCount(); ++i) EXPECT_TRUE(view.Layer(i).Visible) << i;
  TWatermark& text = current.Watermark(2);
  TPxLayer& layer = *text.MainLayer();
  EXPECT_EQ(layer.PosX, 460 - 20 - layer.Width());
  EXPECT_EQ(layer.PosY, 300 - 20 - layer.Height());
  ASSERT_DOUBLE_EQ(view.Zoom(), 100);

  // The text is drawn on the photo on screen: its colour is in the view's picture.
  SpinUntil([&] { return false; }, 300);
  const QImage shown = view.viewport()->grab().toImage();
  const TRenderRects r = view.GetRenderRectangles();
  int text_pixels = 0;
  for (int y = 0; y < layer.Height(); ++y)
    for (int x = 0; x < layer.Width(); ++x) {
      const QColor c = shown.pixelColor(int(r.xDst) + layer.PosX + x, int(r.yDst) + layer.PosY + y);
      text_pixels += c.red() == 0xEC && c.green() == 0x79 && c.blue() == 0x2C;
    }
  EXPECT_GT(text_pixels, 300);

  // Drag the text by a point of its ink up and to the left, past the middle.
  QPoint grip;
  for (int y = 0; y < layer.Height() && grip.isNull(); ++y)
    for (int x = 0; x < layer.Width(); ++x)
      if (layer.Bitmap().AlphaChannel().GetScanLine(y)[x] == 255) {
        grip = QPoint(int(r.xDst) + layer.PosX + x, int(r.yDst) + layer.PosY + y);
        break;
      }
  ASSERT_FALSE(grip.isNull());
  const QPoint move(-200, -200);
  const int left = layer.PosX + move.x(), top = layer.PosY + move.y();
  QWidget* surface = view.viewport();
  QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, grip);
  for (int step = 1; step <= 10; ++step) {
    QMouseEvent drag(QEvent::MouseMove, QPointF(grip + move * step / 10), surface->mapToGlobal(QPointF(grip + move * step / 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &drag);
  }
  QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, grip + move);
  EXPECT_EQ(layer.PosX, left);
  EXPECT_EQ(layer.PosY, top);
  // Above the middle, and mostly left of the centre line.
  ASSERT_LT(top, 150);
  ASSERT_LT(left + layer.Width() / 2, 230);
  EXPECT_EQ(text.Position(), wpLeftTop);
  EXPECT_EQ(text.PosX(), left);
  EXPECT_EQ(text.PosY(), top);
  EXPECT_EQ(text.ShadowLayer()->PosX, left + 4);
  EXPECT_EQ(options_window->PosOffXBox->value(), left);
  EXPECT_EQ(options_window->PosOffYBox->value(), top);
  EXPECT_TRUE(current.CheckForChanges());

  viewer->PageControl->setCurrentIndex(1);  // the watermark list
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  fs::create_directories(artifacts);
  SpinUntil([&] { return false; }, 300);
  if (const char* shot = std::getenv(kShotVariable)) {
    EXPECT_EQ(bwtest::Run("/usr/bin/import -window root " + Quote(shot)).exit_code, 0);
  } else {
    EXPECT_TRUE(form->grab().save(QString::fromStdString(artifacts + "/watermark-viewer-offscreen.png")));
  }
  viewer->WatermarkEngine->ConfirmYesNo = [](const QString&) { return false; };
  WOptionsForm = nullptr;
  form.reset();
}

// The options window floats over the viewer only: going back to the browser closes it, and
// the next watermark chosen in the viewer brings it back.
TEST(WatermarkViewer, TheOptionsWindowLeavesWithTheViewer) {
  bwtest::ConfigFolder config;
  bwtest::TempDir pictures, data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const std::string photo = pictures.file("quay.jpg");
  const std::string make = std::string(bwtest::kConvert) + " -size 320x200 plasma:fractal -seed 4 " + Quote(photo);
  ASSERT_EQ(bwtest::Run(make).exit_code, 0);
  auto form = std::make_unique<TMainForm>(std::vector<std::string>{});
  auto* options_window = new TWOptionsForm(form.get());
  WOptionsForm = options_window;
  form->resize(1024, 619);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->StartupTimer->stop();
  TSingleFrame* viewer = form->SingleFrame;
  ASSERT_TRUE(SpinUntil([&] { return viewer->WatermarkEngine->Listed(); }));
  viewer->WatermarkEngine->ConfirmYesNo = [](const QString&) { return false; };

  for (const char* round : {"first visit", "second visit"}) {
    SCOPED_TRACE(round);
    viewer->ShowFrame(std::vector<std::string>{photo});
    TPxImageView& view = *viewer->SingleView;
    ASSERT_TRUE(SpinUntil([&] { return !view.PaintLocked() && view.IO().AsyncRunning() == 0; }));
    viewer->WatermarkHooks.AddWatermark(wtText);
    EXPECT_TRUE(options_window->isVisible());
    QTest::mouseClick(viewer->BackButton, Qt::LeftButton);
    ASSERT_TRUE(form->MultiFrame->isVisible());
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_FALSE(options_window->isVisible()) << "left floating over the browser";
  }
  WOptionsForm = nullptr;
  form.reset();
}

// The same test on a real X server, leaving a screenshot of the screen in the artifacts.
TEST(WatermarkViewer, UnderXvfbWithAScreenshot) {
  const std::string shot = BW_BINARY_DIR "/artifacts/watermark-viewer-xvfb.png";
  fs::create_directories(BW_BINARY_DIR "/artifacts");
  fs::remove(shot);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const bwtest::CommandResult run = bwtest::Run(
      bwtest::UnderXvfb("1600x1000x24") + "env QT_QPA_PLATFORM=xcb " + std::string(kShotVariable) + "=" +
          Quote(shot) + " " + Quote(self) +
          " --gtest_filter=WatermarkViewer.ATemplateOfThreeOverAPhotoAndATextDragged 2>&1",
      true);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  ASSERT_TRUE(fs::exists(shot)) << run.out;
  EXPECT_GT(fs::file_size(shot), 10000u);
}

}  // namespace
