// The save dialog: filled from the settings file, every control writing its setting at once,
// the sizes in per cent, the convert controls under "Replace originals", the files it hands
// the save engine (the selection, or every photo of the browser's grid), the message for
// files that cannot be written in their own format, and the question about files already
// where the outputs go.
#include "batch/saveform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/options.h"
#include "batch/gifframe.h"
#include "batch/jpegframe.h"
#include "batch/pngframe.h"
#include "batch/saveengine.h"
#include "batch/tiffframe.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/bitmap.h"
#include "ui/colorbutton.h"
#include "ui/trackedit.h"
#include "tests/app/config_folder.h"
#include "tests/batch/batch_test_support.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

void WritePicture(const std::string& path) {
  TPxBitmap bitmap(24, 16, px24RGB);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24 * 3; ++x) static_cast<Byte*>(bitmap.GetScanLine(y))[x] = Byte(x * 5 + y * 9);
  auto io = TPxImageIO::CreateFromBitmap(&bitmap);
  io->SaveToFile(path);
  ASSERT_FALSE(io->Aborting()) << path;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TSaveForm>();
    form_->ShowMessage = [this](const QString& text) { messages_ << text; };
    // Nothing stands in the outputs' way unless a test puts it there and answers.
    form_->AskExistingFiles = [](const QString& text) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return raCancel;
    };
    engine_ = TSaveEngine::GetSave();
    engine_->SetHandles(&progress_, &cancel_);
    engine_->SetBrowserCalls({[] { return true; }, nullptr, [this] { ends_ += progress_ == 100; }});
  }
  void TearDown() override {
    engine_->CancelAndWait();
    TSaveEngine::FreeSave();
    form_.reset();
  }
  // Shows the dialog the browser's way; `act` runs inside it and must close it.
  bool RunFromBrowser(const std::vector<std::string>& files, const std::function<void()>& act) {
    QTimer::singleShot(0, form_.get(), act);
    return form_->ShowSaveForm(files);
  }
  void WaitForTheSave() {
    ASSERT_TRUE(bwtest::PumpUntil([this] { return ends_ > 0 && !engine_->Running(); })) << "the save never ended";
  }
  std::string In(const std::string& name) {
    fs::create_directories(dir_.path() / "in");
    return dir_.file("in/" + name);
  }

  bwtest::ConfigFolder config_;
  bwtest::TempDir dir_;
  std::unique_ptr<TSaveForm> form_;
  TSaveEngine* engine_ = nullptr;
  std::atomic<Integer> progress_{0};
  std::atomic<bool> cancel_{false};
  int ends_ = 0;
  QStringList messages_;
};

// Every control opens at its stored setting, frames included.
TEST_F(SaveFormTest, LoadFromOptionsPutsEveryControlToTheSettingsFile) {
  // The settings in use go first: they write themselves to the file when they go.
  TOptions::FreeOptions();
  fs::create_directories(fs::path(config_.IniFile()).parent_path());
  std::ofstream(config_.IniFile()) << "[Brackwater Options]\n"
                                      "ConvertImages=False\nSaveFormat=2\nJpegQuality=61\nJpegSmooth=12\n"
                                      "JpegProgressive=True\nGifUseTransparentColor=True\nGifbackcolor=255\n"
                                      "TiffJpegCompression=33\nPngFilter=3\nPngCompLevel=7\nResize=True\n"
                                      "DoResizeWidth=False\nDoResizeHeight=True\nResizeWidth=640\n"
                                      "ResizeHeight=480\nResizeSizeMode=0\nResizeFilter=5\nResizeKeepRatio=True\n"
                                      "ResizeSmallImagesNot=False\nReplaceOriginal=False\n"
                                      "SaveImagesFolder=/tmp/saved here\n";
  form_->LoadFromOptions();
  EXPECT_EQ(form_->ImageFormatBox->currentIndex(), 2);
  EXPECT_TRUE(form_->PNGFrame->isVisibleTo(form_.get()));
  EXPECT_FALSE(form_->JPEGFrame->isVisibleTo(form_.get()));
  EXPECT_FALSE(form_->ConvertBox->isChecked());
  EXPECT_FALSE(form_->ImageFormatBox->isEnabled());
  EXPECT_EQ(form_->JPEGFrame->QualityBar->value(), 61);
  EXPECT_EQ(form_->JPEGFrame->SmoothBar->value(), 12);
  EXPECT_TRUE(form_->JPEGFrame->ProgBox->isChecked());
  EXPECT_TRUE(form_->GIFFrame->GTColorBox->isChecked());
  EXPECT_EQ(form_->GIFFrame->GColorBox->Color(), TColor(255));
  EXPECT_EQ(form_->TiffFrame->JPEGCompLevel->Value(), 33);
  EXPECT_EQ(form_->PNGFrame->PFilterBox->currentIndex(), 3);
  EXPECT_EQ(form_->PNGFrame->LevelEdit->Value(), 7);
  EXPECT_TRUE(form_->ResizeBox->isChecked());
  EXPECT_TRUE(form_->HeightBox->isChecked());
  EXPECT_FALSE(form_->WidthBox->isChecked());
  EXPECT_TRUE(form_->HeightEdit->isEnabled());
  EXPECT_FALSE(form_->WidthEdit->isEnabled());
  EXPECT_EQ(form_->WidthEdit->value(), 640);
  EXPECT_EQ(form_->HeightEdit->value(), 480);
  EXPECT_EQ(form_->SLabel1->text(), "px");
  EXPECT_EQ(form_->FilterEdit->currentText(), "Lanczos");
  EXPECT_TRUE(form_->KRatioBox->isChecked());
  EXPECT_FALSE(form_->SmallImagesBox->isChecked());
  EXPECT_TRUE(form_->SaveToBox->isChecked());
  EXPECT_EQ(form_->SaveEdit->text(), "/tmp/saved here");
  // Reading wrote nothing new: the settings are as the file had them.
  const TOptions* o = TOptions::GetOptions();
  EXPECT_EQ(o->ResizeWidth(), 640);
  EXPECT_TRUE(o->HaveResizeHeight());
  EXPECT_FALSE(o->HaveResizeWidth());
  EXPECT_EQ(o->SavingFormat(), ifPNG);
}

// Each control writes its setting the moment it changes.
TEST_F(SaveFormTest, EveryControlWritesItsSettingAtOnce) {
  form_->LoadFromOptions();
  TOptions* o = TOptions::GetOptions();
  const struct {
    const char* control;
    std::function<void(TSaveForm&)> act;
    std::function<bool(const TOptions&)> written;
  } cases[] = {
      {"ImageFormatBox", [](TSaveForm& f) { f.ImageFormatBox->setCurrentIndex(3); },
       [](const TOptions& s) { return s.SavingFormat() == ifTIFF; }},
      {"ConvertBox", [](TSaveForm& f) { f.ConvertBox->setChecked(!f.ConvertBox->isChecked()); },
       [](const TOptions& s) { return !s.ConvertImages(); }},
      {"QualityBar", [](TSaveForm& f) { f.JPEGFrame->QualityBar->setValue(42); },
       [](const TOptions& s) { return s.JpegQuality() == 42; }},
      {"SmoothBar", [](TSaveForm& f) { f.JPEGFrame->SmoothBar->setValue(9); },
       [](const TOptions& s) { return s.JpegSmooth() == 9; }},
      {"ProgBox", [](TSaveForm& f) { f.JPEGFrame->ProgBox->setChecked(true); },
       [](const TOptions& s) { return s.JpegProgressive(); }},
      {"CompressorBox", [](TSaveForm& f) { f.TiffFrame->CompressorBox->setCurrentIndex(tcZip); },
       [](const TOptions& s) { return s.TiffShowCompression() == tcZip; }},
      {"JPEGCompLevel", [](TSaveForm& f) { f.TiffFrame->JPEGCompLevel->Bar()->setValue(71); },
       [](const TOptions& s) { return s.TIFFJpegCompLevel() == 71; }},
      {"PFilterBox", [](TSaveForm& f) { f.PNGFrame->PFilterBox->setCurrentIndex(1); },
       [](const TOptions& s) { return s.PNGFilter() == ioPNG_FILTER_SUB; }},
      {"LevelEdit", [](TSaveForm& f) { f.PNGFrame->LevelEdit->Edit()->setValue(2); },
       [](const TOptions& s) { return s.PNGCompressionLevel() == 2; }},
      {"GTColorBox", [](TSaveForm& f) { f.GIFFrame->GTColorBox->setChecked(true); },
       [](const TOptions& s) { return s.GIFUseTransparentColor(); }},
      {"GColorBox", [](TSaveForm& f) { f.GIFFrame->GColorBox->SetColor(0x00FF00, true); },
       [](const TOptions& s) { return s.GIFTransparentColor() == 0x00FF00; }},
      {"ResizeBox", [](TSaveForm& f) { f.ResizeBox->setChecked(true); },
       [](const TOptions& s) { return s.Resize(); }},
      {"KRatioBox", [](TSaveForm& f) { f.KRatioBox->setChecked(false); },
       [](const TOptions& s) { return !s.ResizeKeepRatio(); }},
      {"HeightBox", [](TSaveForm& f) { f.HeightBox->setChecked(true); },
       [](const TOptions& s) { return s.HaveResizeHeight() && !s.HaveResizeWidth(); }},
      {"WidthBox", [](TSaveForm& f) { f.WidthBox->setChecked(true); },
       [](const TOptions& s) { return s.HaveResizeWidth() && !s.HaveResizeHeight(); }},
      {"WidthEdit", [](TSaveForm& f) { f.WidthEdit->setValue(333); },
       [](const TOptions& s) { return s.ResizeWidth() == 333; }},
      {"HeightEdit", [](TSaveForm& f) { f.HeightEdit->setValue(222); },
       [](const TOptions& s) { return s.ResizeHeight() == 222; }},
      {"FilterEdit", [](TSaveForm& f) { f.FilterEdit->setCurrentIndex(rfBicubic); },
       [](const TOptions& s) { return s.ResizeFilter() == rfBicubic; }},
      {"SmallImagesBox", [](TSaveForm& f) { f.SmallImagesBox->setChecked(!f.SmallImagesBox->isChecked()); },
       [](const TOptions& s) { return !s.ResizeNotSmallImages(); }},
      {"ReplaceOriginalBox", [](TSaveForm& f) { f.ReplaceOriginalBox->setChecked(true); },
       [](const TOptions& s) { return s.ReplaceOriginalImages(); }},
      {"SaveToBox", [](TSaveForm& f) { f.SaveToBox->setChecked(true); },
       [](const TOptions& s) { return !s.ReplaceOriginalImages(); }},
      {"SaveEdit", [](TSaveForm& f) { f.SaveEdit->setText("/tmp/elsewhere"); },
       [](const TOptions& s) { return s.SaveImagesFolder() == "/tmp/elsewhere"; }},
      {"SizeTypeEdit", [](TSaveForm& f) { f.SizeTypeEdit->setCurrentIndex(rtPercent); },
       [](const TOptions& s) { return s.ResizeSizeMode() == rtPercent; }},
  };
  for (const auto& c : cases) {
    c.act(*form_);
    EXPECT_TRUE(c.written(*o)) << c.control;
  }
}

// "percent" puts both sizes to 100 with "%" units; back to "pixels" the 100 stays.
TEST_F(SaveFormTest, PercentSetsBothSizesToOneHundred) {
  form_->LoadFromOptions();
  form_->ResizeBox->setChecked(true);
  form_->WidthEdit->setValue(1920);
  form_->HeightEdit->setValue(1080);
  form_->SizeTypeEdit->setCurrentIndex(rtPercent);
  EXPECT_EQ(form_->WidthEdit->value(), 100);
  EXPECT_EQ(form_->HeightEdit->value(), 100);
  EXPECT_EQ(form_->SLabel1->text(), "%");
  EXPECT_EQ(form_->SLabel2->text(), "%");
  EXPECT_EQ(TOptions::GetOptions()->ResizeWidth(), 100);
  EXPECT_EQ(TOptions::GetOptions()->ResizeHeight(), 100);
  form_->SizeTypeEdit->setCurrentIndex(rtPixels);
  EXPECT_EQ(form_->SLabel1->text(), "px");
  EXPECT_EQ(form_->WidthEdit->value(), 100);
  EXPECT_EQ(TOptions::GetOptions()->ResizeHeight(), 100);

  // Opening with sizes stored in per cent keeps them.
  TOptions* o = TOptions::GetOptions();
  o->SetResizeSizeMode(rtPercent);
  o->SetResizeWidth(50);
  o->SetResizeHeight(40);
  form_->LoadFromOptions();
  EXPECT_EQ(form_->SLabel2->text(), "%");
  EXPECT_EQ(form_->WidthEdit->value(), 50);
  EXPECT_EQ(form_->HeightEdit->value(), 40);
  EXPECT_EQ(o->ResizeWidth(), 50);
}

// "Replace originals" takes the convert controls away; "Save to:" gives them back, even
// with "Convert to:" unticked.
TEST_F(SaveFormTest, ReplaceOriginalsDisablesTheConvertControls) {
  TOptions::GetOptions()->SetConvertImages(false);
  form_->LoadFromOptions();
  form_->ReplaceOriginalBox->click();
  EXPECT_FALSE(form_->ConvertBox->isEnabled());
  EXPECT_FALSE(form_->ImageFormatBox->isEnabled());
  EXPECT_FALSE(form_->ConvertPanel->isEnabled());
  form_->SaveToBox->click();
  EXPECT_FALSE(form_->ConvertBox->isChecked());
  EXPECT_TRUE(form_->ConvertBox->isEnabled());
  EXPECT_TRUE(form_->ImageFormatBox->isEnabled());
  // The resize side not chosen stays off when the panel comes on.
  form_->WidthBox->setChecked(true);
  form_->ResizeBox->setChecked(false);
  form_->ResizeBox->setChecked(true);
  EXPECT_TRUE(form_->WidthEdit->isEnabled());
  EXPECT_FALSE(form_->HeightEdit->isEnabled());
}

// The controls that offer another format or folder and are live: none may be while
// "Replace originals" is chosen.
QStringList LiveConvertControls(const TSaveForm& form) {
  QStringList live;
  QList<QWidget*> controls = form.ConvertPanel->findChildren<QWidget*>();
  controls << form.ConvertBox << form.ConvertPanel << form.ImageFormatBox << form.SaveEdit << form.SaveFolderButton;
  for (QWidget* control : controls)
    if (control->isEnabled()) live << (control->objectName().isEmpty() ? control->metaObject()->className()
                                                                        : control->objectName());
  return live;
}

// "Replace originals" remembered from an earlier save, with "Convert to:" ticked and PNG
// chosen: whichever way the dialog opens, it offers no other format and no folder, and
// Start writes each photo over itself in its own format, nothing else anywhere.
TEST_F(SaveFormTest, ReplaceRememberedOffersNoOtherFormatOrFolder) {
  enum TRoad { kBrowser, kViewerApply, kViewerSelection };
  const struct {
    const char* what;
    TRoad road;
    bool convert;
  } roads[] = {
      {"browser, convert ticked", kBrowser, true},
      {"browser, convert unticked", kBrowser, false},
      {"viewer with all files, convert ticked", kViewerApply, true},
      {"viewer's selection, convert ticked", kViewerSelection, true},
  };
  int round = 0;
  for (const auto& r : roads) {
    SCOPED_TRACE(r.what);
    const fs::path folder = dir_.path() / ("replace" + std::to_string(round++));
    fs::create_directories(folder / "in");
    std::vector<std::string> files;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      files.push_back((folder / "in" / name).string());
      WritePicture(files.back());
    }
    TOptions* o = TOptions::GetOptions();
    o->SetReplaceOriginalImages(true);
    o->SetConvertImages(r.convert);
    o->SetSavingFormat(ifPNG);
    o->SetSaveImagesFolder((folder / "out").string());
    QStringList live;
    bool replace_shown = false;
    const auto look_and_start = [&] {
      live = LiveConvertControls(*form_);
      replace_shown = form_->ReplaceOriginalBox->isChecked();
      // What a user can still do: keys on the format box and the folder edit go nowhere.
      QTest::keyClick(form_->ImageFormatBox, Qt::Key_End);
      QTest::keyClicks(form_->SaveEdit, "elsewhere");
      form_->StartButton->click();
    };
    ends_ = 0;
    QTimer::singleShot(0, form_.get(), look_and_start);
    const bool started = r.road == kBrowser ? form_->ShowSaveForm(files)
                                            : form_->ShowSaveForm(files, TRenderOptions{}, r.road == kViewerApply, {});
    EXPECT_TRUE(replace_shown);
    EXPECT_EQ(live.join(", ").toStdString(), "") << "controls offering another format or folder";
    ASSERT_TRUE(started);
    WaitForTheSave();
    EXPECT_TRUE(engine_->Failures().empty());
    EXPECT_EQ(FilesIn(folder / "in"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_FALSE(fs::exists(folder / "out"));
    for (const std::string& f : files) {
      const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(f);
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes[0], 0xFF) << f << " is no JPEG any more";
      EXPECT_EQ(bytes[1], 0xD8) << f << " is no JPEG any more";
    }
    EXPECT_EQ(o->SavingFormat(), ifPNG) << "the format was changed behind the user's back";
    EXPECT_EQ(o->SaveImagesFolder(), (folder / "out").string());
  }
}

// A ".bmp" among the selection cannot be written back without converting: the message, no
// save, the dialog still open. Converted, all three are saved in the chosen format.
TEST_F(SaveFormTest, ASelectionWithABitmapNeedsConversion) {
  const std::vector<std::string> files = {In("a.jpg"), In("b.bmp"), In("c.png")};
  for (const std::string& f : files) WritePicture(f);
  TOptions* o = TOptions::GetOptions();
  o->SetConvertImages(false);
  o->SetReplaceOriginalImages(false);
  o->SetSaveImagesFolder(dir_.file("out"));
  o->SetSavingFormat(ifPNG);
  bool open_after = false;
  EXPECT_FALSE(RunFromBrowser(files, [&] {
    form_->StartButton->click();
    open_after = form_->isVisible();
    form_->reject();
  }));
  EXPECT_EQ(messages_, QStringList{"You can\"t save images in this format. Please use convert options to proceed"});
  EXPECT_TRUE(open_after);
  EXPECT_FALSE(engine_->Running());
  EXPECT_TRUE(FilesIn(dir_.path() / "out").empty());

  messages_.clear();
  EXPECT_TRUE(RunFromBrowser(files, [&] {
    form_->ConvertBox->setChecked(true);
    form_->StartButton->click();
  }));
  WaitForTheSave();
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(FilesIn(dir_.path() / "out"), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  EXPECT_TRUE(engine_->Failures().empty());
}

// "All photos in a folder" saves what the browser's grid shows, not only the selection.
TEST_F(SaveFormTest, AllPhotosInAFolderTakesTheGridsFiles) {
  const std::vector<std::string> grid = {In("p1.jpg"), In("p2.png"), In("p3.gif")};
  for (const std::string& f : grid) WritePicture(f);
  form_->Sources.GridFiles = [&] { return grid; };
  TOptions* o = TOptions::GetOptions();
  o->SetConvertImages(false);
  o->SetReplaceOriginalImages(false);
  o->SetSaveImagesFolder(dir_.file("all"));
  EXPECT_TRUE(RunFromBrowser({grid[1]}, [&] {
    form_->AllPhotosBox->setChecked(true);
    form_->StartButton->click();
  }));
  WaitForTheSave();
  EXPECT_EQ(form_->FilesList, grid);
  EXPECT_EQ(FilesIn(dir_.path() / "all"), (std::vector<std::string>{"p1.jpg", "p2.png", "p3.gif"}));
}

// The two ways in: the browser's with its files, template and save panels at 437 pixels,
// the viewer's without the template panel at 378, its files panel only when asked for.
TEST_F(SaveFormTest, TheTwoWaysInShowTheirPanels) {
  const struct {
    QStringList viewer_box;
    QStringList offered;
  } boxes[] = {
      {{"[Empty template]"}, {"None"}},
      {{}, {"None"}},
      {{"[Empty template]", "Corner", "Lines"}, {"Corner", "Lines"}},
  };
  for (const auto& box : boxes) {
    form_->Sources.TemplateNames = [&] { return box.viewer_box; };
    QStringList offered;
    bool files = false, marks = false;
    int height = 0;
    RunFromBrowser({}, [&] {
      for (int i = 0; i < form_->TemplatesBox->count(); ++i) offered << form_->TemplatesBox->itemText(i);
      files = form_->FilesPanel->isVisible();
      marks = form_->WatermarkPanel->isVisible();
      height = form_->height();
      form_->reject();
    });
    EXPECT_EQ(offered, box.offered);
    EXPECT_TRUE(files);
    EXPECT_TRUE(marks);
    EXPECT_EQ(height, TSaveForm::kBrowserHeight);
    EXPECT_EQ(form_->TemplatesBox->currentIndex(), 0);
  }
  for (const bool all : {true, false}) {
    bool files = !all, marks = true, selected = false;
    int height = 0;
    QTimer::singleShot(0, form_.get(), [&] {
      files = form_->FilesPanel->isVisible();
      marks = form_->WatermarkPanel->isVisible();
      selected = form_->SelectedBox->isChecked();
      height = form_->height();
      form_->reject();
    });
    form_->AllPhotosBox->setChecked(true);
    EXPECT_FALSE(form_->ShowSaveForm({}, TRenderOptions{}, all, {}));
    EXPECT_EQ(files, all);
    EXPECT_FALSE(marks);
    EXPECT_TRUE(selected);
    EXPECT_EQ(height, TSaveForm::kViewerHeight);
    EXPECT_TRUE(form_->HaveEffects);
  }
}

// From the browser with a stored template: its watermarks only while the box is ticked;
// "None" and an unticked box save plain copies.
TEST_F(SaveFormTest, TheTemplateNameGoesToTheEngineOnlyWhenTicked) {
  const std::string photo = In("t.png");
  WritePicture(photo);
  TOptions* o = TOptions::GetOptions();
  o->SetConvertImages(false);
  o->SetReplaceOriginalImages(false);
  o->SetSaveImagesFolder(dir_.file("t"));
  form_->Sources.TemplateNames = [] { return QStringList{"[Empty template]"}; };
  EXPECT_TRUE(RunFromBrowser({photo}, [&] {
    form_->WatermarkBox->setChecked(true);
    EXPECT_TRUE(form_->TemplatesBox->isEnabled());
    EXPECT_EQ(form_->TemplatesBox->currentText(), "None");
    form_->StartButton->click();
  }));
  WaitForTheSave();
  // "None" is no template: nothing failed for a missing "None.bwt".
  EXPECT_TRUE(engine_->Failures().empty());
  EXPECT_TRUE(engine_->WatermarksArray.empty());
  EXPECT_EQ(FilesIn(dir_.path() / "t"), std::vector<std::string>{"t.png"});
}

// Files already where the outputs go: one question before anything is written. Cancel
// leaves every file as it was and the dialog open; keep both saves under free names;
// replace writes over the files in the way.
TEST_F(SaveFormTest, FilesInTheWayAreAskedAboutOnceBeforeAnythingIsWritten) {
  const struct {
    TReplaceAnswer answer;
    std::vector<std::string> out;
    bool older_kept;
  } cases[] = {
      {raCancel, {"a.jpg", "b.png"}, true},
      {raKeepBoth, {"a (2).jpg", "a.jpg", "b (2).png", "b.png"}, true},
      {raReplace, {"a.jpg", "b.png"}, false},
  };
  TOptions* o = TOptions::GetOptions();
  o->SetConvertImages(false);
  o->SetReplaceOriginalImages(false);
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.answer));
    const fs::path folder = dir_.path() / ("round" + std::to_string(round++));
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "out");
    const std::vector<std::string> files = {(folder / "in/a.jpg").string(), (folder / "in/b.png").string()};
    for (const std::string& f : files) WritePicture(f);
    for (const char* name : {"a.jpg", "b.png"}) bwtest::WriteFileText((folder / "out" / name).string(), "older");
    std::vector<std::vector<uint8_t>> sources;
    for (const std::string& f : files) sources.push_back(bwtest::ReadFileBytes(f));
    o->SetSaveImagesFolder((folder / "out").string());
    QStringList questions;
    form_->AskExistingFiles = [&](const QString& text) {
      questions << text;
      return c.answer;
    };
    ends_ = 0;
    bool open_after = false;
    const bool started = RunFromBrowser(files, [&] {
      form_->StartButton->click();
      open_after = form_->isVisible();
      if (open_after) form_->reject();
    });
    EXPECT_EQ(started, c.answer != raCancel);
    EXPECT_EQ(open_after, c.answer == raCancel) << "a cancel goes back to the dialog";
    if (started) WaitForTheSave();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("\n    a.jpg\n    b.png\n")) << questions[0].toStdString();
    EXPECT_EQ(FilesIn(folder / "out"), c.out);
    const std::vector<uint8_t> older = {'o', 'l', 'd', 'e', 'r'};
    for (const char* name : {"a.jpg", "b.png"})
      EXPECT_EQ(bwtest::ReadFileBytes((folder / "out" / name).string()) == older, c.older_kept) << name;
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(bwtest::ReadFileBytes(files[i]), sources[i]) << files[i];
    EXPECT_TRUE(engine_->Failures().empty());
  }
}

}  // namespace
