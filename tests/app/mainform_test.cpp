#include "app/mainform.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/aboutform.h"
#include "app/frameswitch.h"
#include "app/multiframe.h"
#include "app/options.h"
#include "app/singleframe.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "platform/widgets/rollpanel.h"
#include "platform/core/inifile.h"
#include "tests/app/config_folder.h"

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  // A main window as a start with these parameters makes it, shown and focused.
  TMainForm& Show(std::vector<std::string> parameters = {}) {
    // The new window is built before the assignment destroys an older one, so a test that starts
    // twice must reset form_ first, or two windows would exist at once.
    form_ = std::make_unique<TMainForm>(std::move(parameters));
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    return *form_;
  }
  // The window goes while config_ and pictures_ still exist, because it writes to the settings as
  // it ends.
  void TearDown() override { form_.reset(); }

  bwtest::ConfigFolder config_;
  bwtest::TempDir pictures_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(MainFormTest, TheMenuShowsItsItemsInOrder) {
  TMainForm& form = Show();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), kApplicationTitle);
  EXPECT_TRUE(form.MenuButton->isVisible());
  EXPECT_EQ(form.MenuButton->text(), "    Brackwater");
  EXPECT_EQ(form.MenuButton->width(), 120);
  EXPECT_EQ(form.MenuButton->menu(), form.MainPopupMenu);

  QStringList items;
  // Hidden actions are left out and a separator counts as "-", so the list compared is what the
  // user sees.
  for (QAction* action : form.MainPopupMenu->actions())
    if (action->isVisible()) items << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(items, (QStringList{"Options   ", "-", "Check Updates", "About"}));
}

TEST_F(MainFormTest, AStartWithoutParametersShowsTheBrowserAndThenTheLastFolder) {
  std::filesystem::create_directories(pictures_.path() / "last");
  {
    // The options object is freed after the folder is set, so the window has to find the folder in
    // the stored settings and not in a value left in memory.
    TOptions::GetOptions()->SetLastFolder((pictures_.path() / "last").string());
    TOptions::FreeOptions();
  }
  TMainForm& form = Show();
  EXPECT_TRUE(IsFrontFrame(form.MultiFrame));
  // The browser is in front at once, while the folder is looked at after the timer has stopped.
  // Checking it here would be too early.
  EXPECT_TRUE(form.StartupTimer->isActive());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.StartupTimer->isActive(); }, 5000));
  EXPECT_EQ(form.MultiFrame->FolderTree->SelectedFolder(), (pictures_.path() / "last").string());
}

// A first start, its last folder the desktop folder, on a desktop that has none: the browser
// opens the home folder, not the file system's root.
TEST_F(MainFormTest, AFirstStartWithoutADesktopFolderOpensTheHomeFolder) {
  bwtest::TempDir home;
  bwtest::ScopedEnvironment home_env("HOME", home.path().string());
  // The case depends on the stored folder being absent. If it existed, the window could open it
  // and the home folder would not be tested.
  ASSERT_FALSE(std::filesystem::exists(TOptions::GetOptions()->LastFolder()));
  TMainForm& form = Show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.StartupTimer->isActive(); }, 5000));
  EXPECT_EQ(form.MultiFrame->FolderTree->SelectedFolder(), home.path().string());
}

TEST_F(MainFormTest, AHandedOverPathOpensTheViewerOnThatImage) {
  const auto folder = pictures_.path() / "Urlaub \u00e9t\u00e9";
  std::filesystem::create_directories(folder);
  // Empty files will do, as the test compares names and positions and not pictures.
  for (const char* name : {"a.jpg", "b.png", "c.tif"}) bwtest::WriteFileText((folder / name).string(), "");
  TMainForm& form = Show();

  form.GetMessage(QString::fromStdString((folder / "b.png").string()).toStdU16String());
  // The message has merely been noted at this point. The viewer opens once the event loop runs,
  // and HaveParameters is cleared then.
  EXPECT_TRUE(form.HaveParameters);
  EXPECT_TRUE(QTest::qWaitFor([&] { return IsFrontFrame(form.SingleFrame); }, 5000));
  EXPECT_FALSE(form.HaveParameters);
  EXPECT_EQ(form.MultiFrame->FolderTree->SelectedFolder(), folder.string());
  // The viewer holds a position in the browser's list, so the position is turned back into a file
  // name to show that both mean the same picture.
  EXPECT_EQ(form.MultiFrame->ImagesMView->ImageFileName(form.SingleFrame->ImageIndex()), (folder / "b.png").string());
  EXPECT_TRUE(form.SingleFrame->TabsPanel->Rolled());
}

// A file the browser does not list, given at the start, opens the viewer on that file, which
// says why it cannot show it; before, the viewer named no file at all.
TEST_F(MainFormTest, AFileTheBrowserDoesNotListOpensTheViewerOnItself) {
  const auto folder = pictures_.path() / "odd";
  std::filesystem::create_directories(folder);
  bwtest::WriteFileText((folder / "a.jpg").string(), "");
  const std::string odd = (folder / "notes.xyz").string();
  bwtest::WriteFileText(odd, "not a picture");
  TMainForm& form = Show({odd});
  // Both conditions are awaited, so that the checks below do not run while the parameters are
  // still being worked on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return IsFrontFrame(form.SingleFrame) && !form.HaveParameters; }, 5000));
  EXPECT_EQ(form.SingleFrame->ViewFileName(), odd);
  EXPECT_EQ(form.MultiFrame->FolderTree->SelectedFolder(), folder.string());
}

// A folder handed over, or given at the start, opens in the browser: there is no one picture
// of it for the viewer to show.
TEST_F(MainFormTest, AFolderGivenOpensInTheBrowser) {
  const auto folder = pictures_.path() / "holiday";
  std::filesystem::create_directories(folder);
  bwtest::WriteFileText((folder / "a.jpg").string(), "");
  {
    // The path is given with a slash at its end, and the selected folder is expected without it.
    TMainForm& form = Show({(folder.string() + "/")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.StartupTimer->isActive(); }, 5000));
    EXPECT_TRUE(IsFrontFrame(form.MultiFrame));
    EXPECT_FALSE(form.HaveParameters);
    EXPECT_EQ(form.MultiFrame->FolderTree->SelectedFolder(), folder.string());
  }
  form_.reset();
  TMainForm& form = Show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.StartupTimer->isActive(); }, 5000));
  form.GetMessage(QString::fromStdString(folder.string()).toStdU16String());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.HaveParameters; }, 5000));
  EXPECT_TRUE(IsFrontFrame(form.MultiFrame));
  EXPECT_EQ(form.MultiFrame->FolderTree->SelectedFolder(), folder.string());
}

// Started with a file, the viewer's side panel is rolled to a strip; a click or a double-click
// on what the user sees of it there brings the panel back, and it stays back.
TEST_F(MainFormTest, TheSidePanelRolledAtAStartWithAFileComesBackFromItsStrip) {
  const auto photo = pictures_.path() / "start.png";
  bwtest::WriteFileText(photo.string(), "");
  TMainForm& form = Show({photo.string()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return IsFrontFrame(form.SingleFrame) && !form.HaveParameters; }, 5000));
  TRollPanel* panel = form.SingleFrame->TabsPanel;
  for (const bool double_click : {false, true}) {
    SCOPED_TRACE(double_click ? "double-click" : "click");
    // The panel is rolled anew in each round, as the click of the round before has brought it
    // back. The events are processed so that the layout has its new width before it is measured.
    panel->SetRolled(true);
    QApplication::processEvents();
    ASSERT_TRUE(panel->Rolled());
    ASSERT_LT(panel->width(), 40);
    // What lies under the strip's middle is what the user's click reaches.
    const QPoint middle = form.mapFromGlobal(panel->mapToGlobal(panel->rect().center()));
    // childAt gives the innermost visible child at that point, which may be a widget other than
    // the panel itself. The position is then translated into that widget's own coordinates for the
    // click.
    QWidget* under = form.childAt(middle);
    ASSERT_NE(under, nullptr);
    const QPoint at = under->mapFromGlobal(form.mapToGlobal(middle));
    if (double_click) QTest::mouseDClick(under, Qt::LeftButton, {}, at);
    else QTest::mouseClick(under, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_FALSE(panel->Rolled()) << under->objectName().toStdString();
    EXPECT_GT(panel->width(), 150);
    EXPECT_TRUE(form.SingleFrame->PageControl->isVisible());
  }
}

TEST_F(MainFormTest, WordsAreDroppedWhileOneOfOurOtherWindowsHasTheFocusOrAFrameIsBusy) {
  TMainForm& form = Show();
  // With the timer stopped, an active timer further down can only mean that WorkParameters
  // accepted the words and started it.
  form.StartupTimer->stop();
  // Any running process marks the frame as busy. Here the state is set by hand, without a worker
  // behind it.
  form.MultiFrame->ProgType = ptMove;
  form.WorkParameters("/some/photo.jpg", "");
  EXPECT_FALSE(form.StartupTimer->isActive());
  form.MultiFrame->ProgType = ptNone;

  QLabel other("another window");
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  form.WorkParameters("/some/photo.jpg", "");
  EXPECT_FALSE(form.StartupTimer->isActive());
  // The request to close is dropped as well while the other window has the focus, so the main
  // window stays visible.
  form.WorkParameters("setupuninstall", "");
  EXPECT_TRUE(form.isVisible());
  other.close();

  // The focus with another program: the second start could not bring us forward.
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  form.WorkParameters("/some/photo.jpg", "");
  EXPECT_TRUE(form.StartupTimer->isActive());
  // Stopped again, or the last check would be met by this start of the timer and prove nothing.
  form.StartupTimer->stop();

  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.WorkParameters("/some/photo.jpg", "");
  EXPECT_TRUE(form.StartupTimer->isActive());
}

TEST_F(MainFormTest, ImportWordsShowTheBrowser) {
  TMainForm& form = Show();
  for (const char16_t* text : {u"camera|Canon|EOS", u"drive|/media/anna/CARD"}) {
    // The viewer is brought to the front first, so that the browser in front afterwards is the
    // work of the message.
    form.SingleFrame->ShowFrame(-1);
    form.GetMessage(text);
    EXPECT_TRUE(IsFrontFrame(form.MultiFrame));
    EXPECT_FALSE(form.HaveParameters);
    // The text is split at its first bar, so "camera|Canon|EOS" leaves "camera" here.
    EXPECT_EQ(form.ExParam1, text[0] == u'c' ? "camera" : "drive");
  }
}

TEST_F(MainFormTest, ClosingWhileBusyIsRefusedAndMayCancel) {
  TMainForm& form = Show();
  std::filesystem::create_directories(pictures_.path() / "here");
  form.MultiFrame->FolderTree->SetSelectedFolder((pictures_.path() / "here").string());
  form.StartupTimer->stop();
  // The close is refused whichever answer is given. The answer decides whether CancelAction is
  // set: false leaves the process running, true asks it to stop.
  for (bool answer : {false, true}) {
    form.MultiFrame->ProgType = ptDelete;
    form.MultiFrame->CancelAction = false;
    QString asked;
    // This replaces the question to the user, so no dialog blocks the test, and it keeps the text
    // that was asked.
    form.AskConfirmation = [&](const QString& text) {
      asked = text;
      return answer;
    };
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(asked, "Current process is still running. Do you want to terminate it?");
    EXPECT_EQ(form.MultiFrame->CancelAction.load(), answer);
  }
  // The folder is stored also when the close is refused.
  EXPECT_EQ(TOptions::GetOptions()->LastFolder(), (pictures_.path() / "here").string());
  // No worker exists to end the busy state, so it is ended by hand; the next close then goes
  // through.
  form.MultiFrame->ProgType = ptNone;
  EXPECT_TRUE(form.close());
}

TEST_F(MainFormTest, ClosingTheWindowDuringAMoveStopsAndJoinsTheMoveAndLosesNoFile) {
  const auto from = pictures_.path() / "from";
  const auto to = pictures_.path() / "to";
  std::filesystem::create_directories(from);
  std::filesystem::create_directories(to);
  std::vector<std::string> files;
  for (int i = 0; i < 200; ++i) {
    files.push_back((from / ("p" + std::to_string(i) + ".jpg")).string());
    // Each file has its own content, "photo 7" for p7.jpg, so a mixed-up or cut-off file would
    // show below.
    bwtest::WriteFileText(files.back(), "photo " + std::to_string(i));
  }
  TMainForm& form = Show();
  form.StartupTimer->stop();
  // Agreeing to stop makes the close set the cancel request, although the close itself is still
  // refused.
  form.AskConfirmation = [](const QString&) { return true; };
  form.MultiFrame->SelectedFilesList = files;
  form.MultiFrame->MoveSelectedFiles(to.string() + "/");
  // The worker now waits for its first report to be delivered by the GUI loop, which does
  // not turn again: the window goes while the move runs.
  EXPECT_FALSE(form.close());
  // Destroying the window has to end the worker and wait for it. Otherwise files could still move
  // while they are counted below, and the worker would use a frame that is gone.
  form_.reset();

  int moved = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "p" + std::to_string(i) + ".jpg";
    const bool there = std::filesystem::exists(to / name);
    // Exactly one of the two places must hold the file. Both being true would mean a copy left
    // behind, both being false a lost picture.
    EXPECT_NE(there, std::filesystem::exists(from / name)) << name;
    if (there) {
      ++moved;
      const std::string content = "photo " + std::to_string(i);
      EXPECT_EQ(bwtest::ReadFileBytes((to / name).string()), std::vector<uint8_t>(content.begin(), content.end()));
    }
  }
  EXPECT_LE(moved, 1) << "the cancelled move goes no further than the file in hand";
}

TEST_F(MainFormTest, SetupUninstallClosesTheWindowAndTheEndClearsHandle) {
  TMainForm& form = Show();
  form.GetMessage(u"setupuninstall");
  EXPECT_FALSE(form.isVisible());
  // The handle is cleared as the window is destroyed, not as it is hidden, so the settings are
  // read after this. A separate TIniFile reads what really reached the file.
  form_.reset();
  EXPECT_EQ(TIniFile(config_.IniFile()).ReadString(kOptionsSection, kHandleKey, ""), "0");
}

TEST_F(MainFormTest, ANormalWindowsPlacementIsKept) {
  {
    // The placement is stored before the window is made, because the window takes its size from
    // the settings as it starts.
    TOptions* options = TOptions::GetOptions();
    options->SetWindowMaximed(false);
    options->SetWindowLeft(30);
    options->SetWindowTop(40);
    options->SetWindowWidth(700);
    options->SetWindowHeight(500);
  }
  TMainForm& form = Show();
  EXPECT_FALSE(form.isMaximized());
  EXPECT_EQ(form.size(), QSize(700, 500));
  // The new size differs from the stored 700 by 500, so finding 640 by 480 afterwards shows that
  // closing wrote it.
  form.resize(640, 480);
  form.close();
  TOptions* options = TOptions::GetOptions();
  EXPECT_FALSE(options->WindowMaximed());
  EXPECT_EQ(options->WindowWidth(), 640);
  EXPECT_EQ(options->WindowHeight(), 480);
}

// The size of the maximised window must not replace the stored 900 by 600, or a later return to
// normal size would have nothing to go back to.
TEST_F(MainFormTest, ClosingMaximisedKeepsTheLastNormalPlacement) {
  {
    TOptions* options = TOptions::GetOptions();
    options->SetWindowMaximed(true);
    options->SetWindowWidth(900);
    options->SetWindowHeight(600);
  }
  TMainForm& form = Show();
  // The window state is a set of flags, so the one bit is tested and others may be set beside it.
  EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
  form.close();
  TOptions* options = TOptions::GetOptions();
  EXPECT_TRUE(options->WindowMaximed());
  EXPECT_EQ(options->WindowWidth(), 900);
  EXPECT_EQ(options->WindowHeight(), 600);
}

TEST(AboutForm, ShowsVersionAndReleaseDate) {
  TAboutForm about;
  about.show();
  EXPECT_EQ(about.windowTitle(), "              About");
  EXPECT_EQ(about.VersionLabel->text(), "Version 2015.071    Release date: July 5, 2015");
  EXPECT_EQ(about.sLabelFX1->text(), "Brackwater");
  EXPECT_EQ(about.WebsiteLabel->text(), "Website");
  EXPECT_EQ(about.LicenseLabel->text(), "License information");
}

// Clicks on the About box's links open the server's pages through the desktop; without a
// server address they are plain, greyed text and open nothing.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its name, so Open must be a slot and the class needs the moc code
  // included at the end. The handlers hold for the whole process, so the destructor takes them
  // away before this object is gone.
  OpenedUrls() {
    QDesktopServices::setUrlHandler("http", this, "Open");
    QDesktopServices::setUrlHandler("https", this, "Open");
  }
  ~OpenedUrls() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }
  QStringList urls;
 public slots:
  void Open(const QUrl& url) { urls << url.toString(); }
};

TEST(AboutForm, LinksOpenTheServersPagesOrAreNoLinks) {
  const struct {
    const char* server;
    QStringList opened;
  } cases[] = {
      {"http://updates.example:8080/", {"http://updates.example:8080/", "http://updates.example:8080/license.txt"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    // The address is set before the box is built, since the box decides by it whether its labels
    // are links. The last argument replaces a value already present; an empty text counts as no
    // server.
    setenv("BRACKWATER_UPDATE_SERVER", c.server, 1);
    OpenedUrls opened;
    TAboutForm about;
    about.show();
    const bool links = !c.opened.isEmpty();
    // The labels are clicked in the order of the expected list: first the server's address itself,
    // then the same address with license.txt added.
    for (QLabel* label : {about.WebsiteLabel, about.LicenseLabel}) {
      EXPECT_EQ(label->font().underline(), links) << label->text().toStdString();
      EXPECT_EQ(label->isEnabled(), links) << label->text().toStdString();
      QTest::mouseClick(label, Qt::LeftButton);
    }
    EXPECT_EQ(opened.urls, c.opened);
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    unsetenv("BRACKWATER_UPDATE_SERVER");
  }
}

}  // namespace

#include "mainform_test.moc"
