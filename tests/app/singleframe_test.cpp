// The viewer driven as a user would, inside the main window on a generated folder: opening
// from the browser, the zoom box and its steps, next and previous in both modes, the keys,
// the EXIF summary of a photo tagged by exiftool, the sliders' delayed redraw, and deletes.
#include "app/singleframe.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/exifsummary.h"
#include "app/frameswitch.h"
#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/options.h"
#include "app/renderengine.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/bitmap.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"
#include "platform/widgets/rollpanel.h"
#include "tests/app/config_folder.h"
#include "tests/app/xvfb_rerun.h"

namespace {

namespace fs = std::filesystem;
using bwtest::Quote;

constexpr const char* kShotsVariable = "BW_SINGLE_FRAME_SHOTS";

bool SpinUntil(const std::function<bool()>& condition, int timeout_ms = 20000) {
  QElapsedTimer waited;
  waited.start();
  while (!condition() && waited.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

class SingleFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    photos_ = new bwtest::TempDir;
    const std::string convert = bwtest::kConvert;
    const struct {
      const char* name;
      const char* make;
    } files[] = {
        {"a.jpg", "-size 80x60 plasma:fractal -seed 3"},
        {"b.png", "-size 64x48 gradient:red-blue"},
        {"c.jpg", "-size 1600x1200 plasma:fractal -seed 5"},
        {"d.jpg", "-size 50x70 gradient:green-yellow"},
    };
    for (const auto& f : files)
      ASSERT_EQ(bwtest::Run(convert + " " + f.make + " " + Quote(photos_->file(f.name))).exit_code, 0);
    ASSERT_EQ(bwtest::Run("exiftool -q -overwrite_original -ISO=200 -FocalLength=35 -ExposureCompensation=0.33 "
                          "-FNumber=2.8 -ExposureTime=1/125 -ExifIFD:Flash#=93 -WhiteBalance#=1 -ExposureProgram#=3 "
                          "-SceneCaptureType#=3 -MeteringMode#=5 -ExposureMode#=2 -Make=Maker -Model=Cam7 "
                          "'-DateTimeOriginal=2015:07:05 10:20:30' -ExifImageWidth=80 -ExifImageHeight=60 "
                          "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=11.25 -GPSLongitudeRef=E "
                          "-GPSAltitude=512.3 -GPSImgDirection=90.5 -GPSImgDirectionRef=T " +
                          Quote(photos_->file("a.jpg")))
                  .exit_code,
              0);
  }
  static void TearDownTestSuite() {
    delete photos_;
    photos_ = nullptr;
  }

  void SetUp() override {
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    album_ = (pictures_.path() / "album").string();
    fs::create_directories(album_);
    for (const auto& entry : fs::directory_iterator(photos_->path()))
      fs::copy_file(entry.path(), fs::path(album_) / entry.path().filename());
    // A folder of one picture, there before the folder tree lists its parent: a folder made
    // after that may still be dropped by the tree's late listing, taking the selection away.
    lonely_ = (pictures_.path() / "lonely").string();
    fs::create_directories(lonely_);
    fs::copy_file(photos_->file("b.png"), fs::path(lonely_) / "only.png");
    // A tagged photo among files that cannot be read.
    broken_ = (pictures_.path() / "broken").string();
    fs::create_directories(broken_);
    fs::copy_file(photos_->file("a.jpg"), fs::path(broken_) / "a.jpg");
    bwtest::WriteFileText((fs::path(broken_) / "b_empty.jpg").string(), "");
    bwtest::WriteFileText((fs::path(broken_) / "c_text.jpg").string(), "Not a picture, only a note.\n");
    form_ = std::make_unique<TMainForm>(std::vector<std::string>{});
    form_->resize(1000, 700);
    form_->show();
    form_->activateWindow();  // no window manager activates it under Xvfb
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->StartupTimer->stop();
    browser_ = form_->MultiFrame;
    viewer_ = form_->SingleFrame;
    browser_->FolderTree->SetSelectedFolder(album_);
    ASSERT_EQ(browser_->ImagesMView->ImageCount(), 4);
  }
  void TearDown() override { form_.reset(); }

  std::string Album(const char* name) const { return (fs::path(album_) / name).string(); }
  int IndexOf(const char* name) const {
    for (int i = 0; i < browser_->ImagesMView->ImageCount(); ++i)
      if (browser_->ImagesMView->ImageFileName(i) == Album(name)) return i;
    return -1;
  }
  // The load has ended and its picture is shown.
  bool WaitLoaded() {
    return SpinUntil([&] { return !viewer_->SingleView->PaintLocked() && viewer_->SingleView->IO().AsyncRunning() == 0; });
  }
  void Open(const char* name) {
    viewer_->ShowFrame(IndexOf(name));
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(viewer_->ViewFileName(), Album(name));
  }
  QString ZoomText() const { return viewer_->ZoomSize->currentText(); }
  // The five captions of the summary strip.
  QStringList ExifCaptions() const {
    QStringList captions;
    for (int i = 0; i < 5; ++i) captions << viewer_->ExifView->headerItem()->text(i);
    return captions;
  }
  // The EXIF table's rows by their key: "caption=value".
  std::map<QString, QString> ExifRows() const {
    std::map<QString, QString> rows;
    for (int i = 0; i < viewer_->ExifTable->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = viewer_->ExifTable->topLevelItem(i);
      if (!item->text(0).isEmpty()) rows[item->text(0)] = item->text(1) + "=" + item->text(2);
    }
    return rows;
  }
  // The picture fills the view along one side and fits within it along the other.
  void ExpectFitted() const {
    const QSize room = viewer_->SingleView->viewport()->size();
    const TPxBitmap& picture = viewer_->SingleView->PxBitmap();
    const double shown = viewer_->SingleView->Zoom() / 100.0;
    EXPECT_LE(picture.Width() * shown, room.width() + 1.0) << picture.Width() << " in " << room.width();
    EXPECT_LE(picture.Height() * shown, room.height() + 1.0) << picture.Height() << " in " << room.height();
    EXPECT_TRUE(picture.Width() * shown >= room.width() - 2.0 || picture.Height() * shown >= room.height() - 2.0)
        << "fitted, not merely smaller";
    EXPECT_EQ(ZoomText(), "Fit");
  }

  bwtest::ConfigFolder config_;
  bwtest::TempDir pictures_, data_;
  std::string album_, lonely_, broken_;
  std::unique_ptr<TMainForm> form_;
  TMultiFrame* browser_ = nullptr;
  TSingleFrame* viewer_ = nullptr;
  static bwtest::TempDir* photos_;
};
bwtest::TempDir* SingleFrameTest::photos_ = nullptr;

TEST_F(SingleFrameTest, ALargePictureFitsAndTheZoomStepsFromThere) {
  Open("c.jpg");
  EXPECT_TRUE(IsFrontFrame(viewer_));
  EXPECT_EQ(form_->windowTitle(), "c.jpg (1600 px X 1200 px)");
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), 1600);
  EXPECT_EQ(ZoomText(), "Fit");
  const double fitted = viewer_->SingleView->Zoom();
  EXPECT_LT(fitted, 100);
  EXPECT_EQ(viewer_->SingleView->GetRenderRectangles().dxDst <= viewer_->SingleView->viewport()->width(), true);

  QTest::mouseClick(viewer_->ZPlus, Qt::LeftButton);
  const double stepped = viewer_->SingleView->Zoom();
  EXPECT_DOUBLE_EQ(stepped, ZoomInStep(fitted));
  EXPECT_EQ(ZoomText(), QString::number(Round(stepped)) + "%");
  QTest::mouseClick(viewer_->ZMinus, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(viewer_->SingleView->Zoom(), ZoomOutStep(stepped));

  // A typed zoom has no upper limit; the next step in is held at 2000 %.
  viewer_->ZoomSize->lineEdit()->setFocus();
  viewer_->ZoomSize->lineEdit()->selectAll();
  QTest::keyClicks(viewer_->ZoomSize->lineEdit(), "5000");
  QTest::keyClick(viewer_->ZoomSize->lineEdit(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(viewer_->SingleView->Zoom(), 5000);
  EXPECT_EQ(ZoomText(), "5000%");
  viewer_->ZPlusClick();
  EXPECT_DOUBLE_EQ(viewer_->SingleView->Zoom(), 2000);
  EXPECT_EQ(ZoomText(), "2000%");
  EXPECT_FALSE(viewer_->ZPlus->isEnabled());

  viewer_->ZoomSize->setCurrentIndex(2);  // "20%" from the list
  emit viewer_->ZoomSize->activated(2);
  EXPECT_DOUBLE_EQ(viewer_->SingleView->Zoom(), 20);
  viewer_->Zoom("Fit");
  EXPECT_DOUBLE_EQ(viewer_->SingleView->Zoom(), fitted);
  EXPECT_EQ(ZoomText(), "Fit");
}

TEST_F(SingleFrameTest, ASmallPictureShowsAtOneHundredPercent) {
  Open("b.png");
  EXPECT_DOUBLE_EQ(viewer_->SingleView->Zoom(), 100);
  EXPECT_EQ(ZoomText(), "100%");
  EXPECT_TRUE(viewer_->ZPlus->isEnabled());
  viewer_->Zoom("1");
  viewer_->UpdateZoom(viewer_->SingleView->Zoom());
  EXPECT_FALSE(viewer_->ZMinus->isEnabled());
}

// The way a user opens the viewer: a double-click on a thumbnail of the browser, or Enter on
// the selected one. The viewer's picture is then what the screen shows: at 100 % the view's
// centre is the photo's centre pixel (a screenshot is left in the build's artifacts).
TEST_F(SingleFrameTest, ADoubleClickOrEnterInTheBrowserOpensThePicture) {
  TPxImageMView* grid = browser_->ImagesMView;
  const int b = IndexOf("b.png");
  const QPoint thumb(grid->ImageX(b) - grid->ViewX() + grid->ThumbWidth() / 2,
                     grid->ImageY(b) - int(grid->ViewY()) + grid->ThumbHeight() / 2);
  // A real double-click: press and release, then the second press as a double-click.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, thumb);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, thumb);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, thumb);
  ASSERT_TRUE(IsFrontFrame(viewer_));
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->ViewFileName(), Album("b.png"));
  ASSERT_TRUE(SpinUntil([&] { return !viewer_->SingleView->TransitionRunning(); }));
  QCoreApplication::processEvents();
  const QImage shot = viewer_->SingleView->viewport()->grab().toImage();
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  fs::create_directories(artifacts);
  shot.save(QString::fromStdString(artifacts + "/viewer-opened-offscreen.png"));
  form_->grab().save(QString::fromStdString(artifacts + "/viewer-window-offscreen.png"));
  const TPxBitmap& photo = viewer_->SingleView->PxBitmap();
  const Byte* centre = photo.GetScanLine(photo.Height() / 2) + 3 * (photo.Width() / 2);
  const TRenderRects r = viewer_->SingleView->GetRenderRectangles();
  const QColor seen = shot.pixelColor(r.xDst + photo.Width() / 2, r.yDst + photo.Height() / 2);
  EXPECT_EQ(seen, QColor(centre[2], centre[1], centre[0]));
  EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::black)) << "the margins show the black background";

  QTest::keyClick(viewer_->SingleView, Qt::Key_Escape);
  ASSERT_TRUE(IsFrontFrame(browser_));
  grid->SetSelectedImage(IndexOf("d.jpg"));
  browser_->SelectionChanged();
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_TRUE(IsFrontFrame(viewer_));
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->ViewFileName(), Album("d.jpg"));
  EXPECT_EQ(viewer_->ImageIndex(), IndexOf("d.jpg"));
}

// In single-image mode next and previous walk the browser's grid around its ends.
TEST_F(SingleFrameTest, NextAndPreviousWrapAroundTheFolder) {
  Open("d.jpg");  // the last thumbnail
  viewer_->ShowNextImage();
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->ImageIndex(), 0);
  EXPECT_EQ(viewer_->ViewFileName(), Album("a.jpg"));
  EXPECT_EQ(browser_->SelectedImage(), 0);
  QTest::mouseClick(viewer_->ImageBack, Qt::LeftButton);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->ImageIndex(), 3);
  EXPECT_EQ(viewer_->ViewFileName(), Album("d.jpg"));
  // The keys: Left back, Space and Right on, Escape to the browser.
  viewer_->SingleView->setFocus();
  QTest::keyClick(viewer_->SingleView, Qt::Key_Left);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->ViewFileName(), Album("c.jpg"));
  QTest::keyClick(viewer_->SingleView, Qt::Key_Space);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->ViewFileName(), Album("d.jpg"));
  QTest::keyClick(viewer_->SingleView, Qt::Key_Escape);
  EXPECT_TRUE(IsFrontFrame(browser_));
  EXPECT_EQ(browser_->SelectedImage(), 3);
}

// Next pressed again before a picture has loaded: the newer load aborts the older, and the
// viewer ends on the last picture asked for, with its caption, zoom and an unlocked view.
TEST_F(SingleFrameTest, AQuickSecondStepEndsOnTheLastPicture) {
  Open("a.jpg");
  viewer_->ShowNextImage();
  viewer_->ShowNextImage();
  viewer_->ShowNextImage();
  // The aborted loads' last messages may still be queued behind the first quiet moment.
  ASSERT_TRUE(SpinUntil([&] { return viewer_->ViewFileName() == Album("d.jpg") && !viewer_->IsBusy(); }));
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->ViewFileName(), Album("d.jpg"));
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), 50);
  EXPECT_EQ(form_->windowTitle(), "d.jpg (50 px X 70 px)");
  EXPECT_EQ(ZoomText(), "100%");
  EXPECT_FALSE(viewer_->SingleView->PaintLocked());
  EXPECT_FALSE(viewer_->IsBusy());
}

// In selection mode they walk the strip and stop at its ends.
TEST_F(SingleFrameTest, TheStripStopsAtItsEnds) {
  viewer_->ShowFrame(std::vector<std::string>{Album("b.png"), Album("a.jpg"), Album("d.jpg")});
  ASSERT_TRUE(WaitLoaded());
  EXPECT_TRUE(viewer_->ThumbPanel->isVisible());
  EXPECT_FALSE(viewer_->Single);
  EXPECT_EQ(viewer_->ViewFileName(), Album("b.png"));
  viewer_->ShowPreviousImage();
  EXPECT_EQ(viewer_->ImagesMView->SelectedImage(), 0);
  for (int i = 0; i < 3; ++i) {
    viewer_->ShowNextImage();
    ASSERT_TRUE(WaitLoaded());
  }
  EXPECT_EQ(viewer_->ImagesMView->SelectedImage(), 2);
  EXPECT_EQ(viewer_->ViewFileName(), Album("d.jpg"));
}

TEST_F(SingleFrameTest, TheExifSummaryOfATaggedPhoto) {
  Open("a.jpg");
  QWidget* sheet = viewer_->PageControl->widget(2);
  ASSERT_TRUE(viewer_->SingleView->IO().Params().EXIF_HasEXIFData());
  EXPECT_TRUE(viewer_->ExifView->isVisibleTo(sheet));
  EXPECT_TRUE(viewer_->ExifTable->isVisibleTo(sheet));
  EXPECT_FALSE(viewer_->ExifLabel->isVisibleTo(sheet));
  EXPECT_EQ(ExifCaptions(), (QStringList{"ISO 200", "35 mm", "0.33ev", "f/2.8", "1/125"}));
  std::map<QString, QString> rows = ExifRows();
  EXPECT_EQ(rows["IName"], "Image name=a.jpg");
  EXPECT_EQ(rows["Pixel Size"], "Pixel Size=80 X 60");
  EXPECT_EQ(rows["Date"], "Date=2015:07:05 10:20:30");
  EXPECT_EQ(rows["CameraMake"], "Camera Make=Maker");
  EXPECT_EQ(rows["CameraModel"], "Camera Model=Cam7");
  EXPECT_EQ(rows["Flash"], "Flash=Auto, Fired, Red-eye reduction, Return not detected");
  EXPECT_EQ(rows["White balance"], "White balance=Manual");
  EXPECT_EQ(rows["Exposure"], "Exposure program=Aperture priority");
  EXPECT_EQ(rows["Shooting mode"], "Shooting mode=Night scene");
  EXPECT_EQ(rows["Metering mode"], "Metering Mode=Multi-segment");
  EXPECT_EQ(rows["Exposure mode"], "Exposure mode=Auto-bracket");
  EXPECT_EQ(rows["GPS"], "GPS info=");
  EXPECT_EQ(rows["Latitude"], "Latitude=48.500000° N");
  EXPECT_EQ(rows["Longitude"], "Longitude=11.250000° E");
  EXPECT_EQ(rows["Altitude"], "Altitude=512.3 m");
  EXPECT_EQ(rows["Direction"], "Direction=90.500000° T");
  EXPECT_EQ(viewer_->ExifTable->topLevelItemCount(), 19);  // with the three blank rows
}

// At the panel's width in a window of the default size, the summary strip is as tall as its
// captions and each caption and each name of the table is whole.
TEST_F(SingleFrameTest, EveryTextOfTheExifSummaryIsReadable) {
  form_->resize(1024, 619);
  Open("a.jpg");
  viewer_->PageControl->setCurrentIndex(2);
  QCoreApplication::processEvents();
  QHeaderView* header = viewer_->ExifView->header();
  EXPECT_GE(viewer_->ExifView->height(), header->sizeHint().height());
  EXPECT_GE(header->height(), header->fontMetrics().height());
  int right = 0;
  for (int i = 0; i < 5; ++i) {
    const QString caption = viewer_->ExifView->headerItem()->text(i);
    EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
    right = std::max(right, header->sectionViewportPosition(i) + header->sectionSize(i));
  }
  EXPECT_LE(right, viewer_->ExifView->viewport()->width()) << "the last caption is cut off";
  const QFontMetrics names(viewer_->ExifTable->font());
  for (int i = 0; i < viewer_->ExifTable->topLevelItemCount(); ++i) {
    const QString name = viewer_->ExifTable->topLevelItem(i)->text(1);
    EXPECT_GE(viewer_->ExifTable->columnWidth(1), names.horizontalAdvance(name)) << name.toStdString();
  }
  // A value shows whole, or cut after a whole word with an ellipsis, and whole in its tip.
  const auto* values = dynamic_cast<TWordElideDelegate*>(viewer_->ExifTable->itemDelegateForColumn(2));
  ASSERT_NE(values, nullptr);
  for (int i = 0; i < viewer_->ExifTable->topLevelItemCount(); ++i) {
    const QString value = viewer_->ExifTable->topLevelItem(i)->text(2);
    EXPECT_EQ(viewer_->ExifTable->topLevelItem(i)->toolTip(2), value);
    const QModelIndex index = viewer_->ExifTable->model()->index(i, 2);
    QStyleOptionViewItem option;
    option.initFrom(viewer_->ExifTable);
    option.widget = viewer_->ExifTable;
    option.rect = viewer_->ExifTable->visualRect(index);
    const QString shown = values->ShownText(option, index);
    EXPECT_LE(option.fontMetrics.horizontalAdvance(shown), option.rect.width()) << shown.toStdString();
    if (shown == value) continue;
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    const QString kept = shown.chopped(1);
    EXPECT_TRUE(value.startsWith(kept) && (kept.isEmpty() || value[kept.size()] == ',' || value[kept.size()] == ' '))
        << shown.toStdString() << " of " << value.toStdString();
  }
}

// A photo whose GPS block states the altitude's reference without an altitude, a western
// longitude, a flash value outside the common few and a focal length with a decimal: the panel
// shows what the file holds and nothing it does not.
TEST_F(SingleFrameTest, TheExifPanelShowsOnlyWhatThePhotoHolds) {
  ASSERT_EQ(bwtest::Run("exiftool -q -overwrite_original -GPSAltitude= -GPSAltitudeRef#=0 -GPSLongitude=3.724753 "
                        "-GPSLongitudeRef=W -ExifIFD:Flash#=9 -FocalLength=4.2 " +
                        Quote(Album("a.jpg")))
                .exit_code,
            0);
  Open("a.jpg");
  viewer_->PageControl->setCurrentIndex(2);
  EXPECT_EQ(ExifCaptions(), (QStringList{"ISO 200", "4.2 mm", "0.33ev", "f/2.8", "1/125"}));
  std::map<QString, QString> rows = ExifRows();
  EXPECT_EQ(rows["Latitude"], "Latitude=48.500000° N");
  EXPECT_EQ(rows["Longitude"], "Longitude=3.724753° W");
  EXPECT_EQ(rows["Altitude"], "Altitude=") << "no altitude stated, none shown";
  EXPECT_EQ(rows["Direction"], "Direction=90.500000° T");
  EXPECT_EQ(rows["Flash"], "Flash=On, Fired");
  bwtest::Screenshot(form_.get(), "exif-panel-altituderef-alone-west", kShotsVariable);
}

// The same on a real X server, with a screenshot of the panel.
TEST(SingleFrameUnderXvfb, TheExifPanelOfAPhotoWithAnAltitudesReferenceAloneAndAWesternLongitude) {
  const fs::path shot = fs::path(bwtest::kArtifacts) / "exif-panel-altituderef-alone-west-xvfb.png";
  fs::create_directories(bwtest::kArtifacts);
  fs::remove(shot);
  const bwtest::CommandResult run =
      bwtest::RunTestUnderXvfb("SingleFrameTest.TheExifPanelShowsOnlyWhatThePhotoHolds", kShotsVariable);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(fs::exists(shot)) << run.out;
}

// A picture without EXIF: the label instead, and the caption still tells name and size.
TEST_F(SingleFrameTest, APictureWithoutExifSaysSo) {
  Open("b.png");
  QWidget* sheet = viewer_->PageControl->widget(2);
  EXPECT_TRUE(viewer_->ExifLabel->isVisibleTo(sheet));
  EXPECT_EQ(viewer_->ExifLabel->text(), "No Exif found");
  EXPECT_FALSE(viewer_->ExifView->isVisibleTo(sheet));
  EXPECT_FALSE(viewer_->ExifTable->isVisibleTo(sheet));
  EXPECT_EQ(form_->windowTitle(), "b.png (64 px X 48 px)");
}

// Two sliders moved within 400 ms redraw once, 400 ms after the first move. The wait runs on
// a clock the test advances, so a busy machine cannot move a redraw across the line.
TEST_F(SingleFrameTest, SliderChangesRedrawOnceAfterTheirDelay) {
  Open("b.png");
  EXPECT_FALSE(viewer_->RevertButton->isEnabled());
  EXPECT_EQ(viewer_->InterfaceTimer->Interval(), 400);
  viewer_->InterfaceTimer->UseManualClock();
  EXPECT_FALSE(viewer_->InterfaceTimer->IsActive());
  // No event is delivered from here on: every redraw counted is the timer's own.
  const uint64_t before = viewer_->SingleView->ComposeCount();
  viewer_->GammaBar->setValue(150);
  viewer_->InterfaceTimer->AdvanceClock(100);
  viewer_->BrightnessBar->setValue(30);
  EXPECT_DOUBLE_EQ(viewer_->RenderEngine->RenderOptions.Gamma, 1.5);
  EXPECT_EQ(viewer_->RenderEngine->RenderOptions.Brightness, 30);
  EXPECT_EQ(viewer_->GammaBar->toolTip(), "1.5");
  struct Step {
    int advance_ms;  // the clock moves on by this much
    uint64_t redraws;
    bool revert;
  };
  const Step steps[] = {
      {0, 0, false},    // the moves themselves draw nothing
      {299, 0, false},  // 399 ms after the first move: still waiting, the second move did not restart it
      {1, 1, true},     // 400 ms: one redraw, and the changes can be reverted
      {1000, 1, true},  // nothing more comes of the two moves
  };
  for (const Step& s : steps) {
    const int at = int(&s - steps);
    viewer_->InterfaceTimer->AdvanceClock(s.advance_ms);
    EXPECT_EQ(viewer_->SingleView->ComposeCount(), before + s.redraws) << at;
    EXPECT_EQ(viewer_->RevertButton->isEnabled(), s.revert) << at;
  }
  // The preview shows the change: the picture's pixels are no longer the photo's.
  const TRenderRects r = viewer_->SingleView->GetRenderRectangles();
  const TPxBitmap& photo = viewer_->SingleView->PxBitmap();
  EXPECT_NE(0, std::memcmp(viewer_->SingleView->BackBuffer().GetScanLine(r.yDst + 10) + 3 * r.xDst,
                           photo.GetScanLine(10), size_t(photo.Width()) * 3));

  // The temperature slider counts hundreds of kelvin: 65 is the neutral 6500.
  viewer_->TemperatureBar->setValue(30);
  viewer_->TemperatureBar->setValue(65);
  EXPECT_EQ(viewer_->RenderEngine->RenderOptions.Temperature, 6500);
  EXPECT_EQ(viewer_->TemperatureBar->toolTip(), "6500");

  // Revert puts the controls back without the sliders writing while they move.
  viewer_->RevertChanges(false);
  EXPECT_EQ(viewer_->RenderEngine->RenderOptions, TRenderOptions{});
  EXPECT_EQ(viewer_->GammaBar->value(), 100);
  EXPECT_EQ(viewer_->TemperatureBar->value(), 65);
  EXPECT_FALSE(viewer_->RevertButton->isEnabled());
}

// Files of 7 MiB and more open with the "Opening image" panel and the hourglass, without
// locking the controls; smaller ones without.
TEST_F(SingleFrameTest, ALargeFileOpensWithItsPanel) {
  const std::string big = (pictures_.path() / "big.bmp").string();  // 1600 x 1600 x 3 bytes: 7.3 MiB
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 1600x1600 xc:gray60 -type TrueColor bmp3:" + Quote(big))
                .exit_code,
            0);
  ASSERT_GE(fs::file_size(big), 7u * 1024 * 1024);
  Open("b.png");
  bool panel = false, hourglass = false, locked = false;
  const auto report = viewer_->SingleView->OnProgress;
  viewer_->SingleView->OnProgress = [&, report](Integer per) {
    report(per);
    panel |= viewer_->ProgressPanel->isVisible();
    hourglass |= viewer_->HourGlassImage->isVisible();
    locked |= viewer_->LockedInterface();
  };
  viewer_->LoadImageFile(Album("a.jpg"));
  ASSERT_TRUE(WaitLoaded());
  EXPECT_FALSE(panel);
  viewer_->LoadImageFile(big);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_TRUE(panel);
  EXPECT_TRUE(hourglass);
  EXPECT_FALSE(locked);
  EXPECT_EQ(viewer_->ProgressBar->format(), "Opening image %p%");
  EXPECT_FALSE(viewer_->ProgressPanel->isVisible());
  EXPECT_FALSE(viewer_->HourGlassImage->isVisible());
  EXPECT_FALSE(viewer_->IsBusy());
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), 1600);
}

// The wheel over a focused slider moves it by one step and goes no further.
TEST_F(SingleFrameTest, TheWheelMovesAFocusedSliderByOneStep) {
  Open("b.png");
  QSlider* slider = viewer_->ContrastBar;
  slider->setFocus();
  const auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &event);
    return event.isAccepted();
  };
  wheel(120);
  wheel(120);
  EXPECT_EQ(slider->value(), 2);
  wheel(-360);
  EXPECT_EQ(slider->value(), 1);
  EXPECT_EQ(viewer_->RenderEngine->RenderOptions.Contrast, 1);
}

// Leaving with pending changes asks; No drops them without reloading.
TEST_F(SingleFrameTest, LeavingWithChangesAsksAndNoRevertsThem) {
  Open("a.jpg");
  viewer_->SharpnessBar->setValue(5);
  QString asked;
  viewer_->AskYesNo = [&](const QString& text) { return asked = text, false; };
  viewer_->BackToBrowser();
  EXPECT_EQ(asked, "Do you want to apply changes to image(s)?");
  EXPECT_TRUE(IsFrontFrame(browser_));
  EXPECT_EQ(viewer_->RenderEngine->RenderOptions, TRenderOptions{});
  EXPECT_EQ(viewer_->SharpnessBar->value(), 0);
}

TEST_F(SingleFrameTest, RotatingTurnsThePictureAndCountsTheAngle) {
  Open("a.jpg");
  QTest::mouseClick(viewer_->RLeftButton, Qt::LeftButton);
  EXPECT_EQ(viewer_->RenderEngine->RenderOptions.RotationAngle, 90);
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), 60);
  EXPECT_TRUE(viewer_->RevertButton->isEnabled());
  viewer_->RotateRight(false);
  viewer_->RotateRight(false);
  EXPECT_EQ(viewer_->RenderEngine->RenderOptions.RotationAngle, 270);
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), 60);
}

// With "Fit" chosen, a quarter turn fits the turned picture again; with a zoom chosen the
// zoom stays.
TEST_F(SingleFrameTest, AQuarterTurnFitsThePictureAgainWhileFitIsChosen) {
  Open("c.jpg");  // 1600 x 1200, larger than the view
  ASSERT_EQ(ZoomText(), "Fit");
  for (const bool left : {true, false, false}) {
    if (left) QTest::mouseClick(viewer_->RLeftButton, Qt::LeftButton);
    else viewer_->RotateRight(false);
    SCOPED_TRACE(viewer_->SingleView->PxBitmap().Width());
    ExpectFitted();
  }
  viewer_->Zoom("50%");
  viewer_->RotateLeft(false);
  EXPECT_DOUBLE_EQ(viewer_->SingleView->Zoom(), 50.0);
  EXPECT_EQ(ZoomText(), "50%");
}

// With "Fit" chosen, rolling the side panel out (it starts rolled up when the program is
// started with a file) fits the picture to the narrower view instead of leaving it at its
// old scale behind scroll bars; rolling it up again fits it to the wider one.
TEST_F(SingleFrameTest, RollingTheSidePanelFitsThePictureToTheViewLeft) {
  viewer_->TabsPanel->SetRolled(true);
  Open("c.jpg");  // 1600 x 1200: in this window its fitted width is more than the view keeps
  ASSERT_EQ(ZoomText(), "Fit");
  const int wide = viewer_->SingleView->viewport()->width();
  QTest::mouseClick(viewer_->TabsPanel->Strip(), Qt::LeftButton);
  ASSERT_FALSE(viewer_->TabsPanel->Rolled());
  ASSERT_TRUE(SpinUntil([&] { return viewer_->SingleView->viewport()->width() < wide; }));
  QCoreApplication::processEvents();
  {
    SCOPED_TRACE("panel out");
    ExpectFitted();
    EXPECT_FALSE(viewer_->SingleView->horizontalScrollBar()->isVisible());
  }
  viewer_->TabsPanel->SetRolled(true);
  ASSERT_TRUE(SpinUntil([&] { return viewer_->SingleView->viewport()->width() == wide; }));
  QCoreApplication::processEvents();
  SCOPED_TRACE("panel rolled up");
  ExpectFitted();
}

// A file that cannot be read shows that it could not be opened and why; neither the previous
// picture nor its size or EXIF stand for it; the next readable file shows as usual.
TEST_F(SingleFrameTest, AFileThatCannotBeReadSaysSoAndKeepsNothingOfThePreviousOne) {
  browser_->FolderTree->SetSelectedFolder(broken_);
  ASSERT_EQ(browser_->ImagesMView->ImageCount(), 3);
  viewer_->ShowFrame(0);
  ASSERT_TRUE(WaitLoaded());
  ASSERT_EQ(form_->windowTitle(), "a.jpg (80 px X 60 px)");
  ASSERT_FALSE(viewer_->ExifTable->isHidden());
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"b_empty.jpg", "empty"}, {"c_text.jpg", "damaged"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    viewer_->ShowNextImage();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(viewer_->ViewFileName(), (fs::path(broken_) / c.name).string());
    EXPECT_TRUE(viewer_->FailureLabel->isVisible());
    const QString failure = viewer_->FailureLabel->text();
    EXPECT_TRUE(failure.contains(QString("Cannot open \"%1\"").arg(c.name))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(c.reason)) << failure.toStdString();
    EXPECT_TRUE(viewer_->SingleView->PxBitmap().IsEmpty()) << "the previous picture stays no more";
    EXPECT_EQ(form_->windowTitle(), QString("%1 (cannot be opened)").arg(c.name));
    EXPECT_FALSE(viewer_->ExifLabel->isHidden());
    EXPECT_TRUE(viewer_->ExifView->isHidden());
    EXPECT_TRUE(viewer_->ExifTable->isHidden());
    EXPECT_EQ(viewer_->ExifTable->topLevelItemCount(), 0);
  }
  viewer_->ShowNextImage();  // round to the photo again
  ASSERT_TRUE(WaitLoaded());
  EXPECT_FALSE(viewer_->FailureLabel->isVisible());
  EXPECT_EQ(form_->windowTitle(), "a.jpg (80 px X 60 px)");
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), 80);
  EXPECT_FALSE(viewer_->ExifTable->isHidden());
}

// Damages to files that ImageMagick wrote, each a fault the reader must name.
using Bytes = std::vector<uint8_t>;

size_t Find(const Bytes& b, const std::string& what) {
  const Bytes pattern(what.begin(), what.end());
  const auto at = std::search(b.begin(), b.end(), pattern.begin(), pattern.end());
  EXPECT_NE(at, b.end()) << what;
  return at == b.end() ? 0 : size_t(at - b.begin());
}
void PutLE16(Bytes& b, size_t at, unsigned v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void PutLE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t LE(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}

void BreakPngData(Bytes& b) { b[Find(b, "IDAT") + 8] ^= 0x5A; }
void BreakJpegPrecision(Bytes& b) { b[Find(b, "\xFF\xC0") + 4] = 7; }
// The header claims a thousand times the rows the file holds.
void BreakBmpHeight(Bytes& b) { PutLE32(b, 22, 30000); }
// The one strip of a little-endian file is moved so near the end that it runs past it.
void BreakTiffStrip(Bytes& b) {
  const size_t ifd = LE(b, 4, 4);
  for (size_t e = ifd + 2; e < ifd + 2 + 12 * LE(b, ifd, 2); e += 12)
    if (LE(b, e, 2) == 273) PutLE32(b, e + 8, uint32_t(b.size() - 100));
}
// The header names a first directory past the file's end, and nothing follows it.
void BreakTiffFirstDirectory(Bytes& b) {
  b.resize(8);
  PutLE32(b, 4, 0x1000);
}
// The first frame claims to be no pixel wide.
void BreakGifWidth(Bytes& b) {
  size_t at = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0);
  while (b[at] == 0x21) {  // extensions: label, then sub-blocks up to an empty one
    at += 2;
    while (b[at] != 0) at += b[at] + 1u;
    ++at;
  }
  PutLE16(b, at + 5, 0);
}

// A damaged file of each common format gives a reason that names the fault: the I/O object
// offers it, the viewer's failure display shows it under the file's name, and the browser's
// tip over the damaged thumbnail and its caption say the same.
TEST_F(SingleFrameTest, ADamagedFileShowsTheReadersReason) {
  const struct {
    const char* name;
    const char* make;
    void (*damage)(Bytes&);
    const char* fault;  // in the reader's reason
  } cases[] = {
      {"a.png", "-size 40x30 gradient:red-blue", BreakPngData, "IDAT"},
      {"b.jpg", "-size 40x30 gradient:red-blue", BreakJpegPrecision, "precision 7"},
      {"c.tif", "-size 40x30 gradient:red-blue -compress none", BreakTiffStrip, "strip 0 is truncated"},
      {"d.gif", "-size 40x30 gradient:red-blue", BreakGifWidth, "the frame is empty"},
      {"e.bmp", "-size 40x30 gradient:red-blue -type TrueColor", BreakBmpHeight, "the pixel data ends at row 31 of 30000"},
      {"f.tif", "-size 40x30 gradient:red-blue -compress none", BreakTiffFirstDirectory, "lies outside the file"},
  };
  const std::string folder = (pictures_.path() / "damaged").string();
  fs::create_directories(folder);
  for (const auto& c : cases) {
    const std::string file = (fs::path(folder) / c.name).string();
    const std::string as = std::string(c.name).ends_with(".bmp") ? "bmp3:" : "";
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " " + c.make + " " + Quote(as + file)).exit_code, 0);
    Bytes bytes = bwtest::ReadFileBytes(file);
    c.damage(bytes);
    bwtest::WriteFileBytes(file, bytes);
  }
  // The tree learns of a folder made after it listed its parent a moment later, and may
  // move its selection back to the parent when it does: select until the grid lists it.
  TPxImageMView* grid = browser_->ImagesMView;
  const auto lists_folder = [&] {
    if (grid->ImageCount() != int(std::size(cases))) return false;
    for (int i = 0; i < grid->ImageCount(); ++i)
      if (fs::path(grid->ImageFileName(i)).parent_path() != fs::path(folder)) return false;
    return true;
  };
  // That may happen even after the grid listed it once, so the selection is held until the
  // thumbnails are in.
  const auto shows_folder = [&] {
    if (browser_->FolderTree->SelectedFolder() != folder) browser_->FolderTree->SetSelectedFolder(folder);
    return browser_->FolderTree->SelectedFolder() == folder && lists_folder();
  };
  ASSERT_TRUE(SpinUntil(shows_folder)) << "the grid lists the damaged folder";
  ASSERT_TRUE(SpinUntil([&] {
    if (!shows_folder()) return false;
    for (int i = 0; i < grid->ImageCount(); ++i)
      if (!grid->ImageCorrupt(i)) return false;
    return true;
  })) << "every damaged file is marked damaged, not " << [&] {
    std::string loaded;
    for (int i = 0; i < grid->ImageCount(); ++i)
      if (!grid->ImageCorrupt(i))
        loaded += fs::path(grid->ImageFileName(i)).filename().string() + " " + std::to_string(grid->ImageWidth(i)) + "; ";
    return loaded;
  }();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int index = int(&c - cases);
    ASSERT_EQ(fs::path(grid->ImageFileName(index)).filename(), c.name);
    const QString tip = browser_->ThumbnailTip(index);
    EXPECT_TRUE(tip.startsWith(QString("Cannot open \"%1\"\n").arg(c.name))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(c.fault)) << tip.toStdString();
    // The pointer resting on the thumbnail shows it.
    const QPoint on(grid->ImageX(index) + grid->ThumbWidth() / 2, grid->ImageY(index) - grid->ViewY() + grid->ThumbHeight() / 2);
    ASSERT_EQ(grid->ImageAtPos(on.x(), on.y()), index);
    QHelpEvent rest(QEvent::ToolTip, on, grid->viewport()->mapToGlobal(on));
    QApplication::sendEvent(grid->viewport(), &rest);
    EXPECT_EQ(QToolTip::text(), tip);
    browser_->SetSelectedImage(index);
    EXPECT_EQ(form_->windowTitle(), QString("%1 (cannot be opened)").arg(c.name));

    viewer_->ShowFrame(index);
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(fs::path(viewer_->ViewFileName()).filename(), c.name);
    EXPECT_TRUE(viewer_->SingleView->IO().Aborting());
    EXPECT_NE(viewer_->SingleView->IO().LastFailureReason().find(c.fault), std::string::npos)
        << viewer_->SingleView->IO().LastFailureReason();
    EXPECT_TRUE(viewer_->FailureLabel->isVisible());
    EXPECT_EQ(viewer_->FailureLabel->text(), tip);
    viewer_->BackToBrowser();
  }
  // A readable file has no tip.
  browser_->FolderTree->SetSelectedFolder(album_);
  ASSERT_TRUE(SpinUntil([&] { return grid->ImageWidth(IndexOf("b.png")) > 0; }));
  EXPECT_TRUE(browser_->ThumbnailTip(IndexOf("b.png")).isEmpty());
}

// Sends a mouse event of this type to the widget, as the window system would.
void SendMouse(QWidget* to, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(to, &event);
}

// The view's mouse: a left press where no watermark lies scrolls the picture with the closed
// hand until its release; on a watermark it leaves the layer to move; the pointer shows an open
// hand over a watermark; the right button opens the view's menu.
TEST_F(SingleFrameTest, ALeftPressOffTheWatermarksScrollsAndOnOneLeavesItToMove) {
  Open("b.png");  // 64 x 48 at 100 %
  TPxImageView* view = viewer_->SingleView;
  const int layer = view->LayersAdd();
  TPxLayer& watermark = view->Layer(layer);
  watermark.Bitmap().Allocate(20, 10, px24RGB);
  watermark.Bitmap().Fill(0x0000FF);
  watermark.Bitmap().AlphaChannel().Fill(0xFFFFFF);
  watermark.PosX = 0;
  watermark.PosY = 0;
  view->SetLayersCurrent(0);
  view->Update();
  const TRenderRects r = view->GetRenderRectangles();
  const QPoint on_layer(r.xDst + 5, r.yDst + 5), off_layer(r.xDst + 40, r.yDst + 30);
  ASSERT_EQ(view->FindLayerAt(on_layer.x(), on_layer.y()), layer);
  ASSERT_EQ(view->FindLayerAt(off_layer.x(), off_layer.y()), 0);
  QWidget* surface = view->viewport();

  SendMouse(surface, QEvent::MouseMove, on_layer, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(surface->cursor().shape(), Qt::OpenHandCursor);
  SendMouse(surface, QEvent::MouseMove, off_layer, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);

  SendMouse(surface, QEvent::MouseButtonPress, off_layer, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(view->MouseInteract(), TMouseInteract{miScroll});
  EXPECT_EQ(surface->cursor().shape(), Qt::ClosedHandCursor);
  SendMouse(surface, QEvent::MouseButtonRelease, off_layer, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(view->MouseInteract(), TMouseInteract{miMoveLayers});
  EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);

  SendMouse(surface, QEvent::MouseButtonPress, on_layer, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(view->MouseInteract(), TMouseInteract{miMoveLayers});
  SendMouse(surface, QEvent::MouseButtonRelease, on_layer, Qt::LeftButton, Qt::NoButton);

  SendMouse(surface, QEvent::MouseButtonPress, off_layer, Qt::RightButton, Qt::RightButton);
  EXPECT_TRUE(viewer_->SinglePopupMenu->isVisible());
  EXPECT_EQ(view->MouseInteract(), TMouseInteract{miMoveLayers}) << "the right button does not scroll";
  viewer_->SinglePopupMenu->close();
}

// A watermark row draws the button under the pointer (hovered, then pressed), and a press on
// a button reaches the template manager: the row's watermark is selected first, then its
// options shown or it is deleted. Plain colours stand in for the button pictures.
TEST_F(SingleFrameTest, TheWatermarkListsButtonsAreDrawnUnderThePointerAndReachTheTemplate) {
  Open("b.png");
  viewer_->TabsPanel->SetRolled(false);
  viewer_->PageControl->setCurrentIndex(1);
  QListWidget* list = viewer_->WLayersBox;
  ASSERT_TRUE(SpinUntil([&] { return list->isVisible(); }));
  const QColor faces[] = {Qt::red, Qt::green, Qt::gray, Qt::blue, Qt::yellow};
  viewer_->WList.clear();
  for (const QColor& face : faces) {
    QPixmap pixmap(25, 25);
    pixmap.fill(face);
    viewer_->WList.append(pixmap);
  }
  list->addItem("Text");
  list->addItem("Logo");
  std::vector<std::string> calls;
  viewer_->WatermarkHooks.SelectWatermark = [&](int index) { calls.push_back("select " + std::to_string(index)); };
  viewer_->WatermarkHooks.ShowOptionsForm = [&] { calls.push_back("options"); };
  viewer_->WatermarkHooks.DeleteCurrentWatermark = [&] { calls.push_back("delete"); };
  const QRect row = list->visualItemRect(list->item(1));
  ASSERT_GE(list->viewport()->width(), row.left() + 255) << "the row is too narrow for its buttons";
  ASSERT_GE(row.height(), 28);
  const QPoint options = row.topLeft() + QPoint(210, 10), remove = row.topLeft() + QPoint(240, 10),
               elsewhere = row.topLeft() + QPoint(60, 10);
  const QPoint options_corner = row.topLeft() + QPoint(203, 3), delete_corner = row.topLeft() + QPoint(230, 3);
  const auto seen = [&](const QPoint& at) { return list->viewport()->grab().toImage().pixelColor(at); };

  const struct {
    QEvent::Type type;
    QPoint at;
    QColor options_face, delete_face;  // what the two button places show afterwards
    std::vector<std::string> calls;
  } steps[] = {
      {QEvent::MouseMove, options, Qt::red, QColor(), {}},
      {QEvent::MouseMove, remove, QColor(), Qt::blue, {}},
      {QEvent::MouseButtonPress, options, Qt::green, QColor(), {"select 1", "options"}},
      {QEvent::MouseButtonRelease, options, Qt::red, QColor(), {}},
      {QEvent::MouseButtonPress, remove, QColor(), Qt::yellow, {"select 1", "delete"}},
      {QEvent::MouseButtonPress, elsewhere, QColor(), QColor(), {"select 1"}},
  };
  for (const auto& step : steps) {
    calls.clear();
    const bool press = step.type == QEvent::MouseButtonPress;
    SendMouse(list->viewport(), step.type, step.at, step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
              press ? Qt::LeftButton : Qt::NoButton);
    EXPECT_EQ(calls, step.calls) << step.at.x();
    // A place without its button shows the row, never a button's face.
    const QColor at_options = seen(options_corner), at_delete = seen(delete_corner);
    if (step.options_face.isValid()) EXPECT_EQ(at_options, step.options_face) << step.at.x();
    else for (const QColor& face : faces) EXPECT_NE(at_options, face) << step.at.x();
    if (step.delete_face.isValid()) EXPECT_EQ(at_delete, step.delete_face) << step.at.x();
    else for (const QColor& face : faces) EXPECT_NE(at_delete, face) << step.at.x();
  }
}

// A double-click on the side panel of tabs or on its caption collapses or expands it, once
// per double-click.
TEST_F(SingleFrameTest, ADoubleClickOnTheSidePanelRollsItOnce) {
  Open("b.png");
  viewer_->TabsPanel->SetRolled(false);
  QWidget* caption = viewer_->TabsPanel->findChild<QWidget*>("TabsCaption");
  ASSERT_NE(caption, nullptr);
  bool rolled = false;
  for (QWidget* target : {static_cast<QWidget*>(viewer_->TabsPanel), caption, caption}) {
    SendMouse(target, QEvent::MouseButtonDblClick, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    rolled = !rolled;
    EXPECT_EQ(viewer_->TabsPanel->Rolled(), rolled) << target->objectName().toStdString();
  }
}

// Deleting the only picture of a folder returns to the browser.
TEST_F(SingleFrameTest, DeletingTheLastPictureOfAFolderReturnsToTheBrowser) {
  const std::string& lonely = lonely_;
  browser_->FolderTree->SetSelectedFolder(lonely);
  ASSERT_EQ(browser_->ImagesMView->ImageCount(), 1);
  viewer_->ShowFrame(0);
  ASSERT_TRUE(WaitLoaded());
  bool asked = false;
  viewer_->AskDeleteConfirmation = [&](const QString&, bool& dont) { return asked = true, dont = false, true; };
  viewer_->SingleView->setFocus();
  QTest::keyClick(viewer_->SingleView, Qt::Key_Delete);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(viewer_->IsBusy());
  ASSERT_TRUE(SpinUntil([&] { return !viewer_->IsBusy(); }));
  EXPECT_FALSE(fs::exists(fs::path(lonely) / "only.png"));
  EXPECT_TRUE(IsFrontFrame(browser_));
  EXPECT_EQ(browser_->ImagesMView->ImageCount(), 0);
}

// Deleting in single-image mode moves on to the browser's next picture.
TEST_F(SingleFrameTest, DeletingAPictureShowsTheNextOne) {
  TOptions::GetOptions()->SetDeleteConfirmed(true);
  Open("b.png");
  viewer_->RunImageAction(iaDelete);
  ASSERT_TRUE(SpinUntil([&] { return !viewer_->IsBusy(); }));
  ASSERT_TRUE(WaitLoaded());
  EXPECT_FALSE(fs::exists(Album("b.png")));
  EXPECT_TRUE(fs::exists(data_.path() / "Trash/files/b.png")) << "a delete goes to the trash";
  EXPECT_EQ(viewer_->ViewFileName(), Album("c.jpg"));
  EXPECT_EQ(viewer_->ImageIndex(), browser_->SelectedImage());
  EXPECT_EQ(browser_->ImagesMView->ImageCount(), 3);
}

// Taking the last entry off the strip: the browser forgets that entry, not the one shown
// after it (the strip's selection after the removal would name the one shown). The picture
// shown next is summed up in the caption and fitted like any other load.
TEST_F(SingleFrameTest, RemovingTheLastStripEntryDeselectsThatEntryInTheBrowser) {
  browser_->ImagesMView->DeselectAll();
  for (const char* name : {"a.jpg", "c.jpg", "d.jpg"}) browser_->ImagesMView->SelectImage(IndexOf(name));
  browser_->SelectionChanged();
  browser_->OpenSelection();
  ASSERT_TRUE(WaitLoaded());
  ASSERT_EQ(viewer_->Selection.size(), 3u);
  viewer_->ImagesMView->SetSelectedImage(2);
  ASSERT_TRUE(WaitLoaded());
  viewer_->Zoom("100%");
  viewer_->RunImageAction(iaDeleteSelection);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->Selection, (std::vector<std::string>{Album("a.jpg"), Album("c.jpg")}));
  EXPECT_EQ(viewer_->ViewFileName(), Album("c.jpg"));
  EXPECT_EQ(browser_->SelectedFiles(), (std::vector<std::string>{Album("a.jpg"), Album("c.jpg")}));
  EXPECT_EQ(form_->windowTitle(), "c.jpg (1600 px X 1200 px)");
  EXPECT_EQ(ZoomText(), "Fit") << "the large picture shown next is fitted";
  EXPECT_TRUE(fs::exists(Album("d.jpg")));
  // From the middle of the strip: the entry that went is the one the browser forgets.
  viewer_->ImagesMView->SetSelectedImage(0);
  ASSERT_TRUE(WaitLoaded());
  viewer_->RunImageAction(iaDeleteSelection);
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(viewer_->Selection, (std::vector<std::string>{Album("c.jpg")}));
  EXPECT_EQ(browser_->SelectedFiles(), (std::vector<std::string>{Album("c.jpg")}));
  EXPECT_EQ(viewer_->ViewFileName(), Album("c.jpg"));
  viewer_->RunImageAction(iaDeleteSelection);
  EXPECT_TRUE(IsFrontFrame(browser_)) << "an empty strip returns to the browser";
}

}  // namespace
