// The viewer's editing side inside the main window on a generated folder: the sliders with
// their ranges, mappings and hints, the rotation, the one-shot effects on the effect thread,
// Revert, the Apply and Export roads into the save engine and the save dialog, the question
// about pending changes, and the effects a selection redoes on every picture it loads.
#include <QLineEdit>
#include <QComboBox>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/frameswitch.h"
#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/options.h"
#include "app/renderengine.h"
#include "app/saveformsources.h"
#include "app/singleframe.h"
#include "batch/saveengine.h"
#include "batch/saveform.h"
#include "batch/watermark_engine.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/bitmap.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"
#include "tests/app/config_folder.h"
#include "tests/app/xvfb_rerun.h"
#include "tests/batch/batch_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kShotsVariable = "BW_SINGLE_EDIT_SHOTS";
using bwtest::Quote;

using bwtest::PumpUntil;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every pixel grey: red, green and blue alike.
bool AllGrey(const TPxBitmap& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    const Byte* row = static_cast<const Byte*>(picture.GetScanLine(y));
    for (int x = 0; x < picture.Width(); ++x)
      if (row[3 * x] != row[3 * x + 1] || row[3 * x + 1] != row[3 * x + 2]) return false;
  }
  return true;
}

class SingleEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    photos_ = new bwtest::TempDir;
    const struct {
      const char* name;
      const char* make;
    } files[] = {
        {"a.jpg", "-size 80x60 plasma:fractal -seed 3"},
        {"b.png", "-size 64x48 gradient:red-blue"},
        {"c.tif", "-size 40x30 gradient:green-yellow"},
        {"d.bmp", "-size 30x20 gradient:orange-navy -type TrueColor bmp3:"},
    };
    for (const auto& f : files) {
      const std::string target = std::string(f.make).back() == ':' ? "" : " ";
      ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " " + f.make + target + Quote(photos_->file(f.name)))
                    .exit_code,
                0)
          << f.name;
    }
  }
  static void TearDownTestSuite() {
    delete photos_;
    photos_ = nullptr;
  }

  void SetUp() override {
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    album_ = pictures_.path() / "album";
    out_ = pictures_.path() / "out";
    fs::create_directories(album_);
    fs::create_directories(out_);
    for (const auto& entry : fs::directory_iterator(photos_->path()))
      fs::copy_file(entry.path(), album_ / entry.path().filename());
    TOptions* options = TOptions::GetOptions();
    options->SetReplaceOriginalImages(false);
    options->SetConvertImages(false);
    options->SetResize(false);
    options->SetSaveImagesFolder(out_.string());
    form_ = std::make_unique<TMainForm>(std::vector<std::string>{});
    form_->resize(1100, 760);
    form_->show();
    form_->activateWindow();  // no window manager activates it under Xvfb
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->StartupTimer->stop();
    SaveForm = new TSaveForm(form_.get());
    SaveForm->Sources = MainWindowSaveSources(form_.get());
    browser_ = form_->MultiFrame;
    viewer_ = form_->SingleFrame;
    viewer_->ShowError = [this](const QString& text) { errors_ << text; };
    browser_->FolderTree->SetSelectedFolder(album_.string());
    ASSERT_EQ(browser_->ImagesMView->ImageCount(), 4);
  }
  void TearDown() override {
    delete SaveForm;
    form_.reset();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  }

  std::string Album(const char* name) const { return (album_ / name).string(); }
  bool WaitLoaded() {
    return PumpUntil([&] { return !viewer_->SingleView->PaintLocked() && viewer_->SingleView->IO().AsyncRunning() == 0; });
  }
  // Loaded, and whatever effects the load redoes have run.
  bool WaitIdle() { return WaitLoaded() && PumpUntil([&] { return !viewer_->IsBusy(); }) && WaitLoaded(); }
  void Open(const char* name) {
    int index = -1;
    for (int i = 0; i < browser_->ImagesMView->ImageCount(); ++i)
      if (browser_->ImagesMView->ImageFileName(i) == Album(name)) index = i;
    viewer_->ShowFrame(index);
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(viewer_->ViewFileName(), Album(name));
  }
  void OpenSelection(const std::vector<const char*>& names) {
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(Album(name));
    viewer_->ShowFrame(paths);
    ASSERT_TRUE(WaitIdle());
  }
  // A slider moved as the user does: Apply comes on when the preview is redrawn.
  void Move(QSlider* slider, int value) {
    slider->setValue(value);
    ASSERT_TRUE(PumpUntil([&] { return viewer_->ApplyButton->isEnabled(); }));
  }
  const TRenderOptions& Options() const { return viewer_->RenderEngine->RenderOptions; }
  void AddTextWatermark() { viewer_->WatermarkEngine->CurrentTemplate->AddWatermark(wtText); }

  // Runs act; a save dialog it opens is handed to answer, which must close it. True when the
  // dialog opened.
  bool DialogOpened(const std::function<void()>& act, const std::function<void(TSaveForm&)>& answer) {
    bool opened = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (opened || !SaveForm->isVisible()) return;
      opened = true;
      answer(*SaveForm);
    });
    watch.start();
    act();
    watch.stop();
    return opened;
  }
  bool WaitSaved() {
    return PumpUntil([&] { return !TSaveEngine::GetSave()->Running() && !viewer_->IsBusy() && !browser_->IsBusy(); }) &&
           WaitLoaded();
  }

  bwtest::ConfigFolder config_;
  bwtest::TempDir pictures_, data_;
  fs::path album_, out_;
  std::unique_ptr<TMainForm> form_;
  TMultiFrame* browser_ = nullptr;
  TSingleFrame* viewer_ = nullptr;
  QStringList errors_;
  static bwtest::TempDir* photos_;
};
bwtest::TempDir* SingleEditTest::photos_ = nullptr;

// Each slider's range, and the value it stores with the hint that shows it.
TEST_F(SingleEditTest, EverySliderStoresItsMappedValueWithItsHint) {
  Open("b.png");
  const struct {
    QSlider* TSingleFrame::*slider;
    int min, max, moved_to;
    std::function<double(const TRenderOptions&)> field;
    double stored;
    QString hint;
  } sliders[] = {
      {&TSingleFrame::GammaBar, 30, 200, 150, [](const TRenderOptions& o) { return o.Gamma; }, 1.5, "1.5"},
      {&TSingleFrame::BrightnessBar, -83, 150, -83, [](const TRenderOptions& o) { return o.Brightness; }, -83, "-83"},
      {&TSingleFrame::ContrastBar, -60, 60, 60, [](const TRenderOptions& o) { return o.Contrast; }, 60, "60"},
      {&TSingleFrame::LuminanceBar, -25, 25, -25, [](const TRenderOptions& o) { return o.Luminance; }, -25, "-25"},
      {&TSingleFrame::SaturationBar, -100, 100, 40, [](const TRenderOptions& o) { return o.Saturation; }, 40, "40"},
      {&TSingleFrame::TemperatureBar, 10, 200, 10, [](const TRenderOptions& o) { return o.Temperature; }, 1000, "1000"},
      {&TSingleFrame::TintBar, -180, 180, 180, [](const TRenderOptions& o) { return o.Tint; }, 180, "180"},
      {&TSingleFrame::RBar, -255, 255, 255, [](const TRenderOptions& o) { return o.RChannel; }, 255, "255"},
      {&TSingleFrame::GBar, -255, 255, -255, [](const TRenderOptions& o) { return o.GChannel; }, -255, "-255"},
      {&TSingleFrame::BBar, -255, 255, 7, [](const TRenderOptions& o) { return o.BChannel; }, 7, "7"},
      {&TSingleFrame::SharpnessBar, 0, 10, 10, [](const TRenderOptions& o) { return o.Sharpness; }, 10, "10"},
      // The neutral temperature is 65 hundreds of kelvin.
      {&TSingleFrame::TemperatureBar, 10, 200, 65, [](const TRenderOptions& o) { return o.Temperature; }, 6500, "6500"},
  };
  for (const auto& s : sliders) {
    QSlider* slider = viewer_->*s.slider;
    SCOPED_TRACE(slider->objectName().toStdString());
    EXPECT_EQ(slider->minimum(), s.min);
    EXPECT_EQ(slider->maximum(), s.max);
    slider->setValue(s.moved_to);
    EXPECT_DOUBLE_EQ(s.field(Options()), s.stored);
    EXPECT_EQ(slider->toolTip(), s.hint);
  }
}

// Two moves within the delay redraw once, after the timer that the first started; gamma back
// at 100 is 1.0, and the redraw leaves the picture as it is.
TEST_F(SingleEditTest, TwoMovesRedrawOnceAndGammaOneHundredChangesNothing) {
  Open("b.png");
  // The wait runs on a clock the test advances: no event is delivered from here on.
  viewer_->InterfaceTimer->UseManualClock();
  const auto composed = viewer_->SingleView->ComposeCount();
  viewer_->GammaBar->setValue(150);
  EXPECT_TRUE(viewer_->InterfaceTimer->IsActive());
  viewer_->InterfaceTimer->AdvanceClock(100);
  viewer_->GammaBar->setValue(100);
  // The second move did not start the wait again: it ends 400 ms after the first.
  viewer_->InterfaceTimer->AdvanceClock(299);
  EXPECT_TRUE(viewer_->InterfaceTimer->IsActive());
  EXPECT_EQ(viewer_->SingleView->ComposeCount(), composed);
  EXPECT_FALSE(viewer_->ApplyButton->isEnabled());
  viewer_->InterfaceTimer->AdvanceClock(1);
  EXPECT_FALSE(viewer_->InterfaceTimer->IsActive());
  EXPECT_EQ(viewer_->SingleView->ComposeCount(), composed + 1);
  EXPECT_DOUBLE_EQ(Options().Gamma, 1.0);
  EXPECT_EQ(viewer_->GammaBar->toolTip(), QLocale::system().toString(1.0, 'g', QLocale::FloatingPointShortest));
  EXPECT_TRUE(viewer_->ApplyButton->isEnabled());
  EXPECT_TRUE(viewer_->RevertButton->isEnabled());
  // Gamma 1.0 is no step at all: the redrawn picture is the photo's.
  const TRenderRects r = viewer_->SingleView->GetRenderRectangles();
  const TPxBitmap& photo = viewer_->SingleView->PxBitmap();
  for (int y : {0, 20, 47})
    EXPECT_EQ(0, std::memcmp(viewer_->SingleView->BackBuffer().GetScanLine(r.yDst + y) + 3 * r.xDst,
                             photo.GetScanLine(y), size_t(photo.Width()) * 3))
        << "row " << y;
}

TEST_F(SingleEditTest, RotationCyclesThroughTheQuarterTurns) {
  Open("a.jpg");
  const struct {
    QToolButton* TSingleFrame::*button;
    int angle, width;
  } steps[] = {
      {&TSingleFrame::RLeftButton, 90, 60},   {&TSingleFrame::RLeftButton, 180, 80},
      {&TSingleFrame::RLeftButton, 270, 60},  {&TSingleFrame::RLeftButton, 0, 80},
      {&TSingleFrame::RRightButton, 270, 60}, {&TSingleFrame::RRightButton, 180, 80},
  };
  for (const auto& step : steps) {
    QTest::mouseClick(viewer_->*step.button, Qt::LeftButton);
    EXPECT_EQ(Options().RotationAngle, step.angle);
    EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), step.width);
  }
  EXPECT_TRUE(viewer_->ApplyButton->isEnabled());
}

// A turn in the viewer is saved as it is shown. A TIFF with EXIF data is shown upright by
// its orientation, turned, and written back stating orientation 1: still stating the old
// one, it would be turned by it once more.
TEST_F(SingleEditTest, ATurnIsSavedAsShownWhateverTheOrientation) {
  // What a viewer that follows the orientation shows, as ImageMagick draws it.
  const auto shown = [](const std::string& file, const std::string& turn) {
    const bwtest::CommandResult r = bwtest::Run(std::string(bwtest::kConvert) + " " + Quote(file) + " -auto-orient " +
                                                turn + " -depth 8 ppm:-");
    EXPECT_EQ(r.exit_code, 0) << file;
    return r.out;
  };
  for (int orientation : {6, 7}) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const std::string name = "turn" + std::to_string(orientation) + ".tiff";
    const std::string source = (pictures_.path() / name).string();
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 48x32 plasma:fractal -seed 5 -depth 8 -compress lzw " +
                          Quote(source))
                  .exit_code,
              0);
    ASSERT_EQ(bwtest::Run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) +
                          " -ExposureTime=0.01 " + Quote(source))
                  .exit_code,
              0);
    fs::copy_file(source, Album(name.c_str()));
    browser_->FolderTreeChange();
    ASSERT_TRUE(PumpUntil([&] { return !browser_->ImagesMView->Loading(); }));
    Open(name.c_str());
    QTest::mouseClick(viewer_->RRightButton, Qt::LeftButton);
    viewer_->ApplyButton->click();
    ASSERT_TRUE(WaitSaved());
    EXPECT_TRUE(shown(Album(name.c_str()), "") == shown(source, "-rotate 90")) << "not shown turned right";
  }
}

// Each one-shot effect runs on the effect thread behind the progress panel, with the
// controls locked until its end.
TEST_F(SingleEditTest, OneShotEffectsRunOnTheEffectThreadWithTheProgressPanel) {
  Open("a.jpg");
  const struct {
    std::function<void(TSingleFrame&)> start;
    QString caption;
    std::function<bool(const TRenderOptions&)> stored;
    bool grey;
    // The buttons of the effect, which go off once it is done.
    std::vector<QToolButton* TSingleFrame::*> spent;
  } effects[] = {
      {[](TSingleFrame& v) { v.AEButton->click(); }, "Auto Enhancing image",
       [](const TRenderOptions& o) { return o.AutoEnhance; }, false,
       {&TSingleFrame::AEButton, &TSingleFrame::MAEButton}},
      {[](TSingleFrame& v) { v.AWBButton->click(); }, "Auto White balance",
       [](const TRenderOptions& o) { return o.AutoWB; }, false,
       {&TSingleFrame::AWBButton, &TSingleFrame::MWBButton}},
      {[](TSingleFrame& v) { v.SBWBox->click(); }, "Applying B&W ",
       [](const TRenderOptions& o) { return o.ImageEffect == pxBW; }, true, {}},
      {[](TSingleFrame& v) { v.SSBox->click(); }, "Applying Sepia ",
       [](const TRenderOptions& o) { return o.ImageEffect == pxSepia; }, false, {}},
  };
  for (const auto& effect : effects) {
    SCOPED_TRACE(effect.caption.toStdString());
    viewer_->RevertChanges(true);
    ASSERT_TRUE(WaitIdle());
    effect.start(*viewer_);
    // The worker reports through the GUI thread: until then the panel stands.
    EXPECT_EQ(viewer_->ProgType, ptRenderPercent);
    EXPECT_TRUE(viewer_->ProgressPanel->isVisible());
    EXPECT_TRUE(viewer_->LockedInterface());
    EXPECT_EQ(viewer_->ProgressBar->format(), effect.caption + " %p%");
    EXPECT_FALSE(viewer_->CancelButton->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return !viewer_->IsBusy(); }));
    EXPECT_FALSE(viewer_->ProgressPanel->isVisible());
    EXPECT_FALSE(viewer_->LockedInterface());
    EXPECT_TRUE(effect.stored(Options()));
    EXPECT_TRUE(viewer_->ApplyButton->isEnabled());
    EXPECT_EQ(AllGrey(viewer_->SingleView->PxBitmap()), effect.grey);
    for (auto button : effect.spent) EXPECT_FALSE((viewer_->*button)->isEnabled());
  }
}

// While an effect works on the picture the keys wait: a step to the next photo would load it
// into the picture the effect thread is writing. Once it has ended they work again.
TEST_F(SingleEditTest, KeysWaitWhileAnEffectRuns) {
  Open("a.jpg");
  int asked = 0;
  viewer_->AskYesNo = [&](const QString&) { return ++asked, false; };
  viewer_->SingleView->setFocus();
  viewer_->SBWBox->click();
  ASSERT_TRUE(viewer_->IsBusy());
  QTest::keyClick(viewer_->SingleView, Qt::Key_Right);
  QTest::keyClick(viewer_->SingleView, Qt::Key_Escape);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(viewer_->ViewFileName(), Album("a.jpg"));
  EXPECT_TRUE(IsFrontFrame(viewer_));
  EXPECT_TRUE(AllGrey(viewer_->SingleView->PxBitmap()));
  EXPECT_EQ(asked, 0);
  viewer_->SingleView->setFocus();
  QTest::keyClick(viewer_->SingleView, Qt::Key_Escape);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(IsFrontFrame(browser_));
}

// "None" loads the picture again; the turn and the effects still chosen are redone on it, so
// that the picture shown is the one Apply saves.
TEST_F(SingleEditTest, NoneKeepsTheTurnOnScreenAsInTheSave) {
  Open("a.jpg");
  viewer_->RLeftButton->click();
  viewer_->SBWBox->click();
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(AllGrey(viewer_->SingleView->PxBitmap()));
  viewer_->SNoneBox->click();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Options().RotationAngle, 90);
  EXPECT_EQ(Options().ImageEffect, pxNone);
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), 60);
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Height(), 80);
  EXPECT_FALSE(AllGrey(viewer_->SingleView->PxBitmap()));
  EXPECT_TRUE(viewer_->ApplyButton->isEnabled());
}

TEST_F(SingleEditTest, RevertPutsEveryControlBackAndReloads) {
  Open("a.jpg");
  viewer_->ContrastBar->setValue(20);
  viewer_->RLeftButton->click();
  viewer_->AEButton->click();
  ASSERT_TRUE(WaitIdle());
  viewer_->SSBox->click();
  ASSERT_TRUE(WaitIdle());
  viewer_->RevertButton->click();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Options(), TRenderOptions{});
  EXPECT_EQ(viewer_->ContrastBar->value(), 0);
  EXPECT_TRUE(viewer_->AEButton->isEnabled());
  EXPECT_TRUE(viewer_->SNoneBox->isChecked());
  EXPECT_FALSE(viewer_->ApplyButton->isEnabled());
  EXPECT_FALSE(viewer_->RevertButton->isEnabled());
  EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), 80);
}

// Apply writes a photo over itself only in a format it can be written back in (a TIFF by
// either of its extensions) and without watermarks; otherwise the dialog opens, and closing
// it saves nothing.
TEST_F(SingleEditTest, ApplyWritesOverItselfOrOpensTheDialog) {
  const struct {
    const char* file;
    bool watermark;
    bool dialog;
    int width;
  } cases[] = {
      {"b.png", false, false, 64},
      {"b.png", true, true, 64},
      {"c.tif", false, false, 40},
      {"d.bmp", false, true, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.watermark ? " with a watermark" : ""));
    Open(c.file);
    if (c.watermark) AddTextWatermark();
    const std::string before = FileBytes(Album(c.file));
    Move(viewer_->BrightnessBar, 60);
    bool all_files_offered = false;
    const bool opened = DialogOpened([&] { viewer_->ApplyButton->click(); }, [&](TSaveForm& dialog) {
      all_files_offered = dialog.FilesPanel->isVisible();
      dialog.reject();
    });
    EXPECT_EQ(opened, c.dialog);
    if (c.dialog) {
      EXPECT_TRUE(all_files_offered);
      EXPECT_FALSE(viewer_->NeedRevertBack);
      EXPECT_EQ(Options().Brightness, 60) << "the changes wait for a save";
      EXPECT_EQ(FileBytes(Album(c.file)), before);
      viewer_->RevertChanges(true);
    } else {
      ASSERT_TRUE(WaitSaved());
      EXPECT_NE(FileBytes(Album(c.file)), before);
      EXPECT_EQ(Options(), TRenderOptions{});
      EXPECT_TRUE(IsFrontFrame(viewer_));
      EXPECT_EQ(viewer_->SingleView->PxBitmap().Width(), c.width);
      // Written back in its own format.
      EXPECT_EQ(FileBytes(Album(c.file)).substr(0, 4), before.substr(0, 4));
    }
    ASSERT_TRUE(WaitIdle());
    if (c.watermark) viewer_->WatermarkEngine->CurrentTemplate->DeleteCurrentWatermark();
  }
  EXPECT_TRUE(fs::is_empty(out_));
}

// "Replace originals" remembered from an earlier save, with PNG chosen for converting: on
// every road into the save dialog, nothing in it offers another format or folder, and from
// the browser Start writes each photo over itself in its own format and nothing else.
TEST_F(SingleEditTest, ReplaceRememberedOffersNoOtherFormatOnAnyRoad) {
  TOptions* o = TOptions::GetOptions();
  o->SetReplaceOriginalImages(true);
  o->SetConvertImages(true);
  o->SetSavingFormat(ifPNG);
  const auto live_controls = [](TSaveForm& dialog) {
    QStringList live;
    QList<QWidget*> controls = dialog.ConvertPanel->findChildren<QWidget*>();
    controls << dialog.ConvertBox << dialog.ConvertPanel << dialog.SaveEdit << dialog.SaveFolderButton;
    for (QWidget* control : controls)
      if (control->isEnabled()) live << control->objectName() + ":" + control->metaObject()->className();
    return live;
  };
  const struct {
    const char* road;
    std::function<void()> open;
    bool start;
  } roads[] = {
      {"the viewer's Apply of a bitmap",
       [&] {
         Open("d.bmp");
         Move(viewer_->BrightnessBar, 30);
         viewer_->ApplyButton->click();
       },
       false},
      {"the viewer's Export",
       [&] {
         Open("a.jpg");
         viewer_->ExportButton->click();
       },
       false},
      {"the browser's Export of a selection",
       [&] {
         QTest::mouseClick(viewer_->BackButton, Qt::LeftButton);
         ASSERT_TRUE(IsFrontFrame(browser_));
         browser_->ImagesMView->DeselectAll();
         browser_->ReAssignSelection({Album("a.jpg"), Album("b.png"), Album("c.tif")});
         ASSERT_EQ(browser_->SelectedFiles().size(), 3u);
         bwtest::Screenshot(form_.get(), "replace-remembered-three-selected", kShotsVariable);
         QTest::mouseClick(browser_->ExportButton, Qt::LeftButton);
       },
       true},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& entry : fs::directory_iterator(album_))
      before.emplace_back(entry.path().filename().string(), FileBytes(entry.path().string()).substr(0, 4));
    std::sort(before.begin(), before.end());
    QStringList live;
    bool replace_shown = false;
    const bool opened = DialogOpened(r.open, [&](TSaveForm& dialog) {
      live = live_controls(dialog);
      replace_shown = dialog.ReplaceOriginalBox->isChecked();
      if (r.start) {
        bwtest::Screenshot(&dialog, "replace-remembered-export-dialog", kShotsVariable);
        QTest::mouseClick(dialog.StartButton, Qt::LeftButton);
      } else {
        dialog.reject();
      }
    });
    ASSERT_TRUE(opened);
    EXPECT_TRUE(replace_shown);
    EXPECT_EQ(live.join(", ").toStdString(), "") << "controls offering another format or folder";
    if (r.start) {
      ASSERT_TRUE(PumpUntil([&] { return !TSaveEngine::GetSave()->Running() && !browser_->IsBusy(); }));
      bwtest::Screenshot(form_.get(), "replace-remembered-after-start", kShotsVariable);
    } else {
      viewer_->RevertChanges(true);
      ASSERT_TRUE(WaitIdle());
    }
    // The same files in the same formats; nothing went to the save folder.
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& entry : fs::directory_iterator(album_))
      after.emplace_back(entry.path().filename().string(), FileBytes(entry.path().string()).substr(0, 4));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(out_));
  }
  EXPECT_EQ(o->SavingFormat(), ifPNG);
}

// The same on a real X server, with screenshots of the selection, the dialog and the folder after Start.
TEST(SingleEditUnderXvfb, ReplaceRememberedExport) {
  const char* shots[] = {"replace-remembered-three-selected-xvfb.png", "replace-remembered-export-dialog-xvfb.png",
                         "replace-remembered-after-start-xvfb.png"};
  fs::create_directories(bwtest::kArtifacts);
  for (const char* shot : shots) fs::remove(fs::path(bwtest::kArtifacts) / shot);
  const bwtest::CommandResult run =
      bwtest::RunTestUnderXvfb("SingleEditTest.ReplaceRememberedOffersNoOtherFormatOnAnyRoad", kShotsVariable);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  for (const char* shot : shots) EXPECT_TRUE(fs::exists(fs::path(bwtest::kArtifacts) / shot)) << shot << "\n" << run.out;
}

// A photo that cannot be written back stays as it was, and the user is told which and why.
TEST_F(SingleEditTest, ASaveThatFailsSaysWhy) {
  Open("b.png");
  const std::string before = FileBytes(Album("b.png"));
  {
    const bwtest::FilePermissionsApply as_any_user;
    fs::permissions(album_, fs::perms::owner_read | fs::perms::owner_exec);
    Move(viewer_->BrightnessBar, 40);
    viewer_->ApplyButton->click();
    const bool saved = WaitSaved();
    fs::permissions(album_, fs::perms::owner_all);
    ASSERT_TRUE(saved);
  }
  EXPECT_EQ(FileBytes(Album("b.png")), before);
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_[0].startsWith("Some images could not be saved:\n" + QString::fromStdString(Album("b.png")) + ": "))
      << errors_[0].toStdString();
  EXPECT_FALSE(viewer_->IsBusy());
  errors_.clear();
}

// Leaving with changes: No drops them; Yes saves as Apply does, so a template with a
// watermark goes through the dialog rather than into the photo, and the viewer stays until
// the save has ended.
TEST_F(SingleEditTest, CheckChangesYesSavesAsApplyDoesAndNoDrops) {
  const struct {
    bool yes;
    bool watermark;
    bool dialog;
    bool may_leave;
    bool written;
  } cases[] = {
      {false, false, false, true, false},
      {true, false, false, false, true},
      {true, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.yes ? "Yes" : "No") + (c.watermark ? " with a watermark" : ""));
    Open("b.png");
    if (c.watermark) AddTextWatermark();
    const std::string before = FileBytes(Album("b.png"));
    Move(viewer_->SaturationBar, -50);
    int asked = 0;
    viewer_->AskYesNo = [&](const QString& text) {
      EXPECT_EQ(text, "Do you want to apply changes to image(s)?");
      ++asked;
      return c.yes;
    };
    bool answer = false;
    const bool opened = DialogOpened([&] { answer = viewer_->CheckChanges(); }, [](TSaveForm& d) { d.reject(); });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(opened, c.dialog);
    EXPECT_EQ(answer, c.may_leave);
    if (c.written) {
      ASSERT_TRUE(WaitSaved());
    }
    EXPECT_EQ(FileBytes(Album("b.png")) != before, c.written);
    EXPECT_EQ(Options() == TRenderOptions{}, !c.dialog);
    viewer_->RevertChanges(true);
    ASSERT_TRUE(WaitIdle());
    if (c.watermark) viewer_->WatermarkEngine->CurrentTemplate->DeleteCurrentWatermark();
  }
}

// A selection is written directly only when every file of it can be written back in its
// format; a bitmap among them sends it through the dialog, whichever file is shown.
TEST_F(SingleEditTest, ApplyToASelectionTestsEveryFile) {
  const struct {
    std::vector<const char*> files;
    bool dialog;
  } cases[] = {
      {{"a.jpg", "d.bmp"}, true},
      {{"a.jpg", "c.tif"}, false},
      {{"a.jpg", "b.png"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files[1]);
    // Each direct save starts from an empty save folder: nothing there to ask about.
    for (const auto& entry : fs::directory_iterator(out_)) fs::remove(entry.path());
    OpenSelection(c.files);
    const std::string bitmap = FileBytes(Album("d.bmp"));
    Move(viewer_->TintBar, 30);
    bool all_files_offered = true;
    const bool opened = DialogOpened([&] { viewer_->ApplyButton->click(); }, [&](TSaveForm& dialog) {
      all_files_offered = dialog.FilesPanel->isVisible();
      dialog.reject();
    });
    EXPECT_EQ(opened, c.dialog);
    if (opened) {
      EXPECT_FALSE(all_files_offered);
      viewer_->RevertChanges(true);
    }
    ASSERT_TRUE(WaitSaved());
    EXPECT_EQ(FileBytes(Album("d.bmp")), bitmap);
  }
  // The selection of editable files went to the save folder.
  EXPECT_TRUE(fs::exists(out_ / "a.jpg"));
  EXPECT_TRUE(fs::exists(out_ / "b.png"));
}

// Apply to a selection writes into the save folder: a file already there of an output's
// name is asked about first. Cancel writes nothing and keeps the changes pending; keep both
// saves beside it under a free name.
TEST_F(SingleEditTest, ApplyToASelectionAsksAboutFilesInTheSaveFolder) {
  const struct {
    TReplaceAnswer answer;
    bool saved;
  } cases[] = {{raCancel, false}, {raKeepBoth, true}};
  bwtest::WriteFileText((out_ / "a.jpg").string(), "another a.jpg");
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.answer));
    OpenSelection({"a.jpg", "b.png"});
    const std::string photo = FileBytes(Album("a.jpg"));
    Move(viewer_->TintBar, 30);
    int asked = 0;
    viewer_->AskExistingFiles = [&](const QString& text) {
      EXPECT_TRUE(text.contains("\n    a.jpg\n")) << text.toStdString();
      ++asked;
      return c.answer;
    };
    viewer_->ApplyButton->click();
    ASSERT_TRUE(WaitSaved());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(FileBytes((out_ / "a.jpg").string()), "another a.jpg");
    EXPECT_EQ(FileBytes(Album("a.jpg")), photo);
    EXPECT_EQ(fs::exists(out_ / "a (2).jpg"), c.saved);
    EXPECT_EQ(fs::exists(out_ / "b.png"), c.saved);
    EXPECT_EQ(Options().Tint, c.saved ? 0 : 30) << "a cancelled save keeps the changes";
    viewer_->RevertChanges(true);
    ASSERT_TRUE(WaitIdle());
  }
}

// In a selection every newly loaded picture gets the effects chosen.
TEST_F(SingleEditTest, ASelectionRedoesItsEffectsOnEveryLoad) {
  OpenSelection({"a.jpg", "b.png"});
  EXPECT_TRUE(viewer_->MultiEditPanel->isVisibleTo(viewer_));
  viewer_->MBWBox->click();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(AllGrey(viewer_->SingleView->PxBitmap()));
  QString caption;
  const auto report = viewer_->SingleView->OnFinishWork;
  viewer_->SingleView->OnFinishWork = [&, report] {
    report();
    caption = viewer_->ProgressBar->format();
  };
  viewer_->ShowNextImage();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(caption, "Applying effects to image %p%");
  EXPECT_EQ(viewer_->ViewFileName(), Album("b.png"));
  EXPECT_TRUE(AllGrey(viewer_->SingleView->PxBitmap()));
}

// Export goes through the dialog; after the save the browser shows the folder it went to.
TEST_F(SingleEditTest, ExportEndsInTheBrowserOnTheSaveFolder) {
  Open("a.jpg");
  Move(viewer_->LuminanceBar, 10);
  const fs::path target = pictures_.path() / "exported";
  EXPECT_TRUE(DialogOpened([&] { viewer_->ExportButton->click(); }, [&](TSaveForm& dialog) {
    EXPECT_FALSE(dialog.WatermarkPanel->isVisible());
    dialog.SaveToBox->click();
    dialog.SaveEdit->setText(QString::fromStdString(target.string()));
    dialog.ConvertBox->setChecked(true);
    dialog.ImageFormatBox->setCurrentIndex(ifPNG);
    dialog.StartButton->click();
  }));
  ASSERT_TRUE(WaitSaved());
  ASSERT_TRUE(PumpUntil([&] { return IsFrontFrame(browser_) && browser_->ImagesMView->ImageCount() == 1; }));
  EXPECT_EQ(browser_->FolderTree->SelectedFolder(), target.string());
  EXPECT_EQ(browser_->ImagesMView->ImageFileName(0), (target / "a.png").string());
  EXPECT_EQ(Options(), TRenderOptions{});
  EXPECT_FALSE(viewer_->NeedRevertBack);
}

}  // namespace
