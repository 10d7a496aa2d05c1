// The question a batch asks before it writes over files already in the save folder, in the
// program's own windows: the browser's photos exported into a folder that holds files of
// their names. Cancel goes back to the dialog and writes nothing; keep both saves beside
// them under free names; replace writes over them, and over no photo. Run once more on a
// real X server under Xvfb, leaving a screenshot of the question in the build's artifacts
// folder.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/programblock.h"
#include "batch/saveengine.h"
#include "batch/saveform.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "tests/app/config_folder.h"
#include "tests/app/xvfb_rerun.h"
#include "tests/batch/batch_test_support.h"

namespace {

namespace fs = std::filesystem;
using bwtest::PumpUntil;
using bwtest::Quote;

// Set by the run under Xvfb: the folder the screenshot of the screen goes to.
constexpr const char* kShotsVariable = "BW_SAVE_QUESTION_SHOTS";
using bwtest::kArtifacts;

// Runs act once, as soon as a modal window of that name is up.
void WhenModalShows(const QString& name, std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != name || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(modal);
  });
  poll->start();
}

std::map<std::string, std::vector<uint8_t>> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = bwtest::ReadFileBytes(entry.path().string());
  return files;
}

std::vector<std::string> Names(const std::map<std::string, std::vector<uint8_t>>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

TEST(SaveQuestion, AskedOnceAndEachAnswerDoesWhatItSays) {
  bwtest::ConfigFolder config;
  bwtest::TempDir pictures, data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  fs::create_directories(kArtifacts);
  const fs::path album = pictures.path() / "album";
  const fs::path exported = pictures.path() / "exported";
  fs::create_directories(album);
  fs::create_directories(exported);
  int seed = 1;
  for (const fs::path& file : {album / "a.jpg", album / "b.jpg", exported / "a.jpg", exported / "b.jpg"})
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 160x120 plasma:fractal -seed " +
                          std::to_string(seed++) + " " + Quote(file.string()))
                  .exit_code,
              0);
  fs::create_directories(config.path() / "Brackwater");
  std::ofstream(config.IniFile()) << "[Brackwater Options]\nLastFolder=" << album.string()
                                  << "\nMaximized=False\nWLeft=0\nWTop=0\nWWidth=1200\nWHeight=800\n"
                                     "ConvertImages=False\nResize=False\nReplaceOriginal=False\nSaveImagesFolder="
                                  << exported.string() << "\n";

  TProgramWindows windows({});
  TMainForm& form = windows.Main();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TMultiFrame* browser = form.MultiFrame;
  const auto photos = FolderBytes(album);

  const struct {
    const char* button;
    std::vector<std::string> exported;
    bool older_replaced;
  } rounds[] = {
      {"Cancel", {"a.jpg", "b.jpg"}, false},
      {"Keep both", {"a (2).jpg", "a.jpg", "b (2).jpg", "b.jpg"}, false},
      {"Replace", {"a (2).jpg", "a.jpg", "b (2).jpg", "b.jpg"}, true},
  };
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.button);
    browser->FolderTree->SetSelectedFolder(album.string());
    ASSERT_TRUE(PumpUntil([&] { return browser->ImagesMView->ImageCount() == 2; })) << "the album did not open";
    QTest::mouseClick(browser->SAllButton, Qt::LeftButton);
    const auto before = FolderBytes(exported);
    QStringList questions;
    bool dialog_after_cancel = false;
    WhenModalShows("SaveForm", [&](QWidget* dialog) {
      WhenModalShows("ReplaceOrKeepBothBox", [&](QWidget* box) {
        questions << static_cast<QMessageBox*>(box)->text();
        if (questions.size() == 1 && std::string(round.button) == "Cancel") bwtest::Screenshot(box->window(), "save-question", kShotsVariable);
        for (QPushButton* button : box->findChildren<QPushButton*>())
          if (button->text() == round.button) QTest::mouseClick(button, Qt::LeftButton);
      });
      QTest::mouseClick(static_cast<TSaveForm*>(dialog)->StartButton, Qt::LeftButton);
      // A cancelled question leaves the dialog open; it is closed without a save.
      dialog_after_cancel = dialog->isVisible();
      if (dialog_after_cancel) static_cast<TSaveForm*>(dialog)->reject();
    });
    QTest::mouseClick(browser->ExportButton, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("\n    a.jpg\n    b.jpg\n")) << questions[0].toStdString();
    EXPECT_EQ(dialog_after_cancel, std::string(round.button) == "Cancel");
    ASSERT_TRUE(PumpUntil([&] { return !TSaveEngine::GetSave()->Running() && !browser->IsBusy(); }));
    const auto after = FolderBytes(exported);
    EXPECT_EQ(Names(after), round.exported);
    for (const auto& [name, bytes] : before)
      EXPECT_EQ(after.at(name) != bytes, round.older_replaced && (name == "a.jpg" || name == "b.jpg")) << name;
    EXPECT_EQ(FolderBytes(album), photos) << "a photo was written over";
    EXPECT_TRUE(TSaveEngine::GetSave()->Failures().empty());
  }
}

// The same on a real X server, with its screenshot.
TEST(SaveQuestion, UnderXvfbWithAScreenshot) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"Xvfb", "/usr/bin/import"}));
  fs::create_directories(kArtifacts);
  const std::string shot = kArtifacts + "/save-question-xvfb.png";
  fs::remove(shot);
  const bwtest::CommandResult run =
      bwtest::RunTestUnderXvfb("SaveQuestion.AskedOnceAndEachAnswerDoesWhatItSays", kShotsVariable);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  ASSERT_TRUE(fs::exists(shot)) << run.out;
  EXPECT_GT(fs::file_size(shot), 10000u);
}

}  // namespace
