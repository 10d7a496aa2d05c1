// Every question, report and file or colour dialog opens over the window it was asked from:
// its parent (and the window system's transient parent) is that window. The watermark
// options window stays on top of the others, so a question of the template manager parented
// elsewhere opened beneath it, where no click could reach it, and the program looked hung.
// Driven through the program's own windows, from the viewer's "Add Watermark" menu and its
// template buttons; run once more on a real X server under Xvfb, with a screenshot of the
// template-name question over the "Text watermark" window.
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/programblock.h"
#include "app/singleframe.h"
#include "batch/watermark_engine.h"
#include "batch/watermark_file.h"
#include "batch/woptionsform.h"
#include "imageio/io/image_io.h"
#include "ui/colorbutton.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"
#include "tests/app/config_folder.h"
#include "tests/app/xvfb_rerun.h"
#include "tests/batch/batch_test_support.h"

namespace {

namespace fs = std::filesystem;
using bwtest::PumpUntil;
using bwtest::Quote;

constexpr const char* kShotsVariable = "BW_DIALOG_PARENT_SHOTS";

// A modal dialog as it opened: what it asked, and over which window.
struct TSeenDialog {
  QString Asked;
  QWidget* ParentWindow = nullptr;
  QWindow* TransientParent = nullptr;
};

QString AskedBy(QWidget* dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) return box->text();
  return dialog->windowTitle();
}

// Runs `act`; each modal dialog it opens is recorded, then answered by `answer` (with its
// place in the order), which must close it.
std::vector<TSeenDialog> DialogsOf(const std::function<void()>& act,
                                   const std::function<void(QWidget* dialog, size_t index)>& answer) {
  std::vector<TSeenDialog> seen;
  QWidget* last = nullptr;
  QTimer timer;
  timer.setInterval(30);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last || !modal->isVisible()) return;
    last = modal;
    TSeenDialog dialog;
    dialog.Asked = AskedBy(modal);
    dialog.ParentWindow = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
    dialog.TransientParent = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
    seen.push_back(dialog);
    answer(modal, seen.size() - 1);
  });
  timer.start();
  act();
  return seen;
}

void Escape(QWidget* dialog, size_t) {
  if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
  else dialog->close();
}

QAction* MenuEntry(QToolButton* button, const QString& text) {
  for (QAction* action : button->menu()->actions())
    if (action->text() == text) return action;
  return nullptr;
}

class DialogParents : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    fs::create_directories(bwtest::kArtifacts);
    photo_ = pictures_.file("harbour.jpg");
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 400x260 plasma:fractal -seed 5 " + Quote(photo_))
                  .exit_code,
              0);
    // The settings file first: the settings are read once, when first asked for.
    fs::create_directories(config_.path() / "Brackwater");
    std::ofstream(config_.IniFile()) << "[Brackwater Options]\nLastFolder=" << pictures_.path().string()
                                     << "\nMaximized=False\nWLeft=0\nWTop=0\nWWidth=1200\nWHeight=800\n";
    // One stored template, for the question about overwriting it.
    TWatermarkOptions lines{};
    lines.WatermarkType = wtLines;
    lines.LinesThickness = 6;
    lines.LinesOpasity = 80;
    ASSERT_TRUE(WriteWatermarksFile((fs::path(TOptions::GetOptions()->TemplateDataFolder()) / "party.bwt").string(),
                                    {lines}));
    windows_ = std::make_unique<TProgramWindows>(std::vector<std::string>{});
    form_ = &windows_->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_));
    viewer_ = form_->SingleFrame;
    ASSERT_TRUE(PumpUntil([&] { return form_->MultiFrame->ImagesMView->ImageCount() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return viewer_->WatermarkEngine->Listed(); }));
    viewer_->ShowFrame(std::vector<std::string>{photo_});
    ASSERT_TRUE(PumpUntil([&] {
      return viewer_->isVisible() && !viewer_->SingleView->PaintLocked() &&
             viewer_->SingleView->IO().AsyncRunning() == 0;
    }));
    viewer_->PageControl->setCurrentIndex(1);
  }
  void TearDown() override {
    if (viewer_) viewer_->WatermarkEngine->ConfirmYesNo = [](const QString&) { return false; };
    windows_.reset();
  }
  // Viewer -> Watermarks -> Add Watermark -> the type: the options window comes up.
  void AddWatermark(const QString& type) {
    QAction* entry = MenuEntry(viewer_->AddWatermarkButton, type);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(PumpUntil([&] { return WOptionsForm->isVisible(); }, 5000));
  }

  bwtest::ConfigFolder config_;
  bwtest::TempDir pictures_, data_;
  std::string photo_;
  std::unique_ptr<TProgramWindows> windows_;
  TMainForm* form_ = nullptr;
  TSingleFrame* viewer_ = nullptr;
};

// The template manager's questions while the options window shows, and the options
// window's own dialogs: each over the options window.
TEST_F(DialogParents, EveryQuestionFromTheWatermarkWindowsOpensOverTheOptionsWindow) {
  AddWatermark("Text");
  TWOptionsForm* options = WOptionsForm;
  ASSERT_EQ(options->windowTitle(), "Text watermark");
  ASSERT_TRUE(options->windowFlags() & Qt::WindowStaysOnTopHint);
  const auto type_name = [](const QString& name) {
    return [name](QWidget* dialog, size_t index) {
      auto* input = qobject_cast<QInputDialog*>(dialog);
      if (index == 0 && input) {
        input->setTextValue(name);
        input->accept();
      } else {
        Escape(dialog, index);
      }
    };
  };
  const QString colour_title = QColorDialog().windowTitle();
  const struct {
    const char* road;
    std::function<void()> act;
    std::function<void(QWidget*, size_t)> answer;
    QStringList asked;
  } roads[] = {
      {"Save on the empty template",
       [&] {
         bwtest::Screenshot(form_, "template-name-before", kShotsVariable);
         QTest::mouseClick(viewer_->TempSaveButton, Qt::LeftButton);
       },
       [](QWidget* dialog, size_t index) {
         bwtest::Screenshot(dialog, "template-name-question", kShotsVariable);
         Escape(dialog, index);
       },
       {"Enter your template name"}},
      {"Save under a name that cannot be a file's",
       [&] { QTest::mouseClick(viewer_->TempSaveButton, Qt::LeftButton); }, type_name("a:b"),
       {"Enter your template name", "Can't save template to file!"}},
      {"Save under a stored template's name", [&] { QTest::mouseClick(viewer_->TempSaveButton, Qt::LeftButton); },
       type_name("party"), {"Enter your template name", "This template already exists. Do you want to overwrite it?"}},
      {"Delete", [&] { QTest::mouseClick(viewer_->TempDeleteButton, Qt::LeftButton); }, Escape,
       {"Do you want to delete current template?"}},
      {"the text's colour", [&] { QTest::mouseClick(options->WColorBox, Qt::LeftButton); }, Escape,
       {colour_title}},
      {"the shadow's colour", [&] { QTest::mouseClick(options->WSColorBox, Qt::LeftButton); }, Escape,
       {colour_title}},
      {"another template with the changes unsaved", [&] { viewer_->PresetBox->setCurrentIndex(1); }, Escape,
       {"Watermark template is changed. Do you want to save changes?"}},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    ASSERT_TRUE(options->isVisible());
    const std::vector<TSeenDialog> seen = DialogsOf(r.act, r.answer);
    QStringList asked;
    for (const TSeenDialog& dialog : seen) {
      asked << dialog.Asked;
      EXPECT_EQ(dialog.ParentWindow, options) << dialog.Asked.toStdString();
      EXPECT_EQ(dialog.TransientParent, options->windowHandle()) << dialog.Asked.toStdString();
    }
    EXPECT_EQ(asked, r.asked);
  }

  // A logo's picture is chosen over the options window too.
  AddWatermark("Logo");
  ASSERT_EQ(options->windowTitle(), "Image watermark");
  const std::vector<TSeenDialog> seen =
      DialogsOf([&] { QTest::mouseClick(options->LLoadButton, Qt::LeftButton); }, Escape);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Asked, "Open picture watermark");
  EXPECT_EQ(seen[0].ParentWindow, options);
  EXPECT_EQ(seen[0].TransientParent, options->windowHandle());
}

// With the options window closed, the template manager asks over the viewer's window.
TEST_F(DialogParents, WithoutTheOptionsWindowTheViewersWindowIsAsked) {
  AddWatermark("Text");
  WOptionsForm->close();
  ASSERT_FALSE(WOptionsForm->isVisible());
  const std::vector<TSeenDialog> seen =
      DialogsOf([&] { QTest::mouseClick(viewer_->TempSaveButton, Qt::LeftButton); }, Escape);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Asked, "Enter your template name");
  EXPECT_EQ(seen[0].ParentWindow, form_);
  EXPECT_EQ(seen[0].TransientParent, form_->windowHandle());
}

// The template-name question on a real X server, with screenshots of the screen before and
// while it asks.
TEST(DialogParentsUnderXvfb, TheTemplateNameQuestion) {
  fs::create_directories(bwtest::kArtifacts);
  for (const char* shot : {"template-name-before-xvfb.png", "template-name-question-xvfb.png"})
    fs::remove(fs::path(bwtest::kArtifacts) / shot);
  const bwtest::CommandResult run = bwtest::RunTestUnderXvfb(
      "DialogParents.EveryQuestionFromTheWatermarkWindowsOpensOverTheOptionsWindow", kShotsVariable);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  for (const char* shot : {"template-name-before-xvfb.png", "template-name-question-xvfb.png"})
    EXPECT_TRUE(fs::exists(fs::path(bwtest::kArtifacts) / shot)) << shot << "\n" << run.out;
}

}  // namespace
