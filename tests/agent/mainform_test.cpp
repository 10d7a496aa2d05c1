// The agent's window and detection in one process: cards from a simulated mount table,
// cameras through the camera library's directory driver, the main program's start recorded.
#include "agent/mainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "agent/agentoptions.h"
#include "platform/core/inifile.h"
#include "platform/os/camera.h"
#include "tests/agent/camera_list_reads.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using TStarts = std::vector<std::vector<std::string>>;

// Fixture with two temporary folders: config_ stands in for the user's settings folder, world_
// holds the simulated mounts and cameras. No window exists until Open(), so a test calls
// Settings() first when the window is to start with given switches. MountCard() and
// ConnectCamera() then change the files the detections look at, and the callbacks set in Open()
// record what the agent does in starts_, questions_ and failures_.
class AgentWindow : public ::testing::Test {
 protected:
  AgentWindow() {
    // Copied into a string before setenv(), which may invalidate the pointer that getenv()
    // returned.
    if (const char* old = getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    setenv(kSimulatedCamerasVariable, world_.file("camera-list").c_str(), 1);
    bwtest::WriteFileText(world_.file("camera-list"), "");
    bwtest::WriteFileText(world_.file("mounts"), "");
    fs::create_directories(config_.path() / "Brackwater");
  }
  ~AgentWindow() override {
    // The window goes first: its callbacks write to starts_, questions_ and failures_, which are
    // declared after form_ and would otherwise be destroyed before it. The environment and both
    // folders also still stand while it shuts down.
    form_.reset();
    unsetenv(kSimulatedCamerasVariable);
    setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
  }
  void Settings(bool flash, bool camera) {
    TIniFile ini(config_.file("Brackwater/Options.ini"));
    // The two keys use different spellings on purpose of coverage: "True" and "true" both have to
    // switch a detection on, "False" and "0" both have to leave it off.
    ini.WriteString("Agent Options", "DetectFlash", flash ? "True" : "False");
    ini.WriteString("Agent Options", "DetectCamera", camera ? "true" : "0");
  }
  // Can be called again within a test: the new window is built before the assignment destroys the
  // previous one.
  void Open() {
    TAgentDetection detection;
    detection.Mounts.TablePath = world_.file("mounts");
    detection.Mounts.RemovableRoots = {world_.file("media")};
    // The table names a made-up device, /dev/sdx1, so only the folder decides: a mount below
    // world_/media counts as removable, one below world_/disks does not.
    detection.Mounts.AskBlockDevice = false;
    // Short intervals keep the tests quick: the 700 ms of Settle() leave room for about 14 looks
    // at the mounts and 7 at the cameras, when the looks themselves take little time.
    detection.MountIntervalMs = 50;
    detection.CameraIntervalMs = 100;
    form_ = std::make_unique<TMainForm>(detection);
    form_->StartMainProgram = [this](const std::vector<std::string>& arguments) { starts_.push_back(arguments); };
    // answer_ is read when the question comes, so a test can change the reply after Open().
    form_->ConfirmClose = [this](const QString& text) {
      questions_.push_back(text.toStdString());
      return answer_;
    };
    form_->ShowFailure = [this](const QString& text) { failures_.push_back(text.toStdString()); };
  }
  // A card mounted now, with these files in its picture folder.
  std::string MountCard(const std::string& label, const std::vector<std::string>& files, bool removable = true) {
    // The folder and its pictures are made before the table gets its line, so a look that finds
    // the mount also finds its files.
    const fs::path mount = world_.path() / (removable ? "media" : "disks") / label;
    fs::create_directories(mount / "DCIM");
    for (const std::string& file : files) {
      fs::create_directories((mount / "DCIM" / file).parent_path());
      bwtest::WriteFileText((mount / "DCIM" / file).string(), "x");
    }
    // The whole table is read and written back with one more line, which keeps earlier cards
    // mounted.
    std::string table;
    for (uint8_t b : bwtest::ReadFileBytes(world_.file("mounts"))) table.push_back(char(b));
    std::string escaped = mount.string();  // the table writes a blank as \040
    // The search resumes at the place just replaced, and the replacement holds no blank, so the
    // loop ends. "NIKON D750" becomes "NIKON\040D750" in the table, while the returned path keeps
    // its blank, as the main program should receive it.
    for (size_t i = 0; (i = escaped.find(' ', i)) != std::string::npos;) escaped.replace(i, 1, "\\040");
    bwtest::WriteFileText(world_.file("mounts"), table + "/dev/sdx1 " + escaped + " vfat rw 0 0\n");
    return mount.string();
  }
  void ConnectCamera(const std::string& name) {
    // Numbered folders (cameras/1, cameras/2) keep cameras apart even when they share a name.
    const fs::path folder = world_.path() / "cameras" / std::to_string(++cameras_);
    fs::create_directories(folder / "DCIM");
    std::string list;
    for (uint8_t b : bwtest::ReadFileBytes(world_.file("camera-list"))) list.push_back(char(b));
    // A tab parts name and folder, so the name itself may hold blanks and quotes.
    bwtest::WriteFileText(world_.file("camera-list"), list + name + "\t" + folder.string() + "\n");
  }
  // Long enough for several looks of both detections.
  static void Settle() { QTest::qWait(700); }

  bwtest::TempDir config_, world_;
  std::string saved_;
  std::unique_ptr<TMainForm> form_;
  TStarts starts_;
  std::vector<std::string> questions_, failures_;
  bool answer_ = false;
  int cameras_ = 0;
};

TEST_F(AgentWindow, ACardWithPicturesStartsTheMainProgramOnce) {
  Settings(true, false);
  Open();
  EXPECT_TRUE(form_->SDCardBox->isChecked());
  EXPECT_FALSE(form_->CameraBox->isChecked());
  // The first looks pass over an empty table, so the cards below come as changes.
  Settle();
  const std::string empty = MountCard("EMPTY", {});
  const std::string fixed = MountCard("FIXED", {"100/A.JPG"}, false);
  Settle();
  EXPECT_EQ(starts_, TStarts());
  const std::string card = MountCard("EOS_DIGITAL", {"100CANON/IMG_0001.JPG"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !starts_.empty(); }, 5000));
  // The card stays mounted through many more looks; a repeated report would show up as a second
  // start.
  Settle();
  EXPECT_EQ(starts_, TStarts({{"drive", card}}));
  EXPECT_EQ(form_->LastDevice, "EOS_DIGITAL");
}

TEST_F(AgentWindow, DetectionThatIsOffStartsNothing) {
  Settings(false, false);
  Open();
  Settle();
  MountCard("EOS_DIGITAL", {"100CANON/IMG_0001.JPG"});
  ConnectCamera("Nikon D750");
  Settle();
  EXPECT_EQ(starts_, TStarts());

  // Switched on through the window: from now on. The camera detection's first look only
  // learns what is there.
  TCameraListReads reads(world_.file("camera-list"));
  // The watch is set before Apply, so the end of the first look cannot be missed. Without a
  // working watch Read() would stay false and the wait below would run out its 20 seconds.
  ASSERT_TRUE(reads.Watching());
  form_->show();
  QTest::mouseClick(form_->SDCardBox, Qt::LeftButton);
  QTest::mouseClick(form_->CameraBox, Qt::LeftButton);
  form_->ApplyClick();
  // A camera connected before this look has ended could be taken as already there and start
  // nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reads.Read(); }, 20000));
  ConnectCamera("Cam \"Pro\" 5 with blanks");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !starts_.empty(); }, 5000));
  Settle();
  // The card and the camera from before the switch are absent here: only the later arrival counts.
  // Its name arrives as one argument, quotes and blanks intact.
  EXPECT_EQ(starts_, TStarts({{"camera", "Cam \"Pro\" 5 with blanks"}}));
}

TEST_F(AgentWindow, ACameraNamedLikeTheCardJustReportedIsNotReportedAgain) {
  Settings(true, true);
  Open();
  Settle();
  const std::string card = MountCard("NIKON D750", {"100/A.JPG"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !starts_.empty(); }, 5000));
  // Two equal events yield a single camera start: one is dropped because the card had the same
  // name, but that name does not silence the camera for good. The check follows without a wait, so
  // the events must be handled within the call.
  form_->DeviceManagerEvent({"NIKON D750", "Directory Browse", "disk:/x"});
  form_->DeviceManagerEvent({"NIKON D750", "Directory Browse", "disk:/x"});
  EXPECT_EQ(starts_, TStarts({{"drive", card}, {"camera", "NIKON D750"}}));
}

TEST_F(AgentWindow, ApplyStoresTheBoxesAndTheAutostartEntryBesideTheMainProgramsKeys) {
  // A foreign section written beforehand shows whether storing the agent's keys leaves the rest of
  // the file alone.
  TIniFile(config_.file("Brackwater/Options.ini")).WriteString("Brackwater Options", "LastFolder", "/photos");
  Open();
  form_->show();
  for (QCheckBox* box : {form_->SDCardBox, form_->CameraBox, form_->AutorunBox}) EXPECT_FALSE(box->isChecked());
  QTest::mouseClick(form_->AutorunBox, Qt::LeftButton);
  QTest::mouseClick(form_->CameraBox, Qt::LeftButton);
  QTest::mouseClick(form_->spSkinButton1, Qt::LeftButton);
  EXPECT_FALSE(form_->isVisible());
  {
    const TIniFile ini(config_.file("Brackwater/Options.ini"));
    EXPECT_EQ(ini.ReadString("Agent Options", "DetectCamera", ""), "True");
    EXPECT_EQ(ini.ReadString("Agent Options", "DetectFlash", ""), "False");
    EXPECT_EQ(ini.ReadString("Agent Options", "Autorun", ""), "True");
    EXPECT_EQ(ini.ReadString("Brackwater Options", "LastFolder", ""), "/photos");
  }
  ASSERT_TRUE(fs::exists(AutostartFileName()));
  const bwtest::CommandResult check = bwtest::Run("desktop-file-validate " + bwtest::Quote(AutostartFileName()), true);
  EXPECT_EQ(check.exit_code, 0) << check.out;

  // The window is hidden by now, but the click is sent to the box itself and still toggles it.
  QTest::mouseClick(form_->AutorunBox, Qt::LeftButton);
  form_->ApplyClick();
  EXPECT_FALSE(fs::exists(AutostartFileName()));
  EXPECT_EQ(TIniFile(config_.file("Brackwater/Options.ini")).ReadString("Agent Options", "Autorun", ""), "False");
  EXPECT_TRUE(failures_.empty());

  // A file where the autostart folder should be: the reason is shown, the keys are stored.
  fs::remove_all(config_.path() / "autostart");
  // A plain file with the folder's name makes it impossible to create the entry inside it.
  bwtest::WriteFileText(config_.file("autostart"), "");
  QTest::mouseClick(form_->AutorunBox, Qt::LeftButton);
  form_->ApplyClick();
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_NE(failures_[0].find("BrackwaterAgent.desktop"), std::string::npos) << failures_[0];
}

TEST_F(AgentWindow, WithoutANotificationAreaTheWindowShowsAtStart) {
  // The offscreen platform the tests run on has no notification area, as some desktops.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  Open();
  EXPECT_EQ(form_->TrayIcon, nullptr);
  // No show() was called here, so the window came up by itself.
  EXPECT_TRUE(form_->isVisible());
  // Apply still puts it away; only a second start (below) brings it back.
  form_->ApplyClick();
  EXPECT_FALSE(form_->isVisible());
}

TEST_F(AgentWindow, ASecondStartsEmptyTextBringsTheWindowUpAndOtherWordsDoNot) {
  Open();
  const std::pair<std::u16string, bool> texts[] = {
      {u"drive|/media/x", false}, {u"camera|Nikon D750", false}, {u" ", false}, {u"Setupuninstall", false}, {u"", true}};
  for (const auto& [text, shows] : texts) {
    // Hidden anew each round, so visibility can only come from this text. A single blank does not
    // count as empty.
    form_->hide();
    form_->GetMessage(text);
    EXPECT_EQ(form_->isVisible(), shows) << QString::fromStdU16String(text).toStdString();
  }
  EXPECT_EQ(starts_, TStarts());
}

// The closing question names only the detections that run, as the stored settings and an
// Apply switched them; with neither running it says nothing of stopping.
TEST_F(AgentWindow, TheClosingQuestionNamesOnlyTheDetectionsThatRun) {
  const struct {
    bool flash, camera;
    const char* asked;
  } cases[] = {
      {true, true, "Do you want to close Brackwater Agent?\nThis will stop camera and flash detection"},
      {false, true, "Do you want to close Brackwater Agent?\nThis will stop camera detection"},
      {true, false, "Do you want to close Brackwater Agent?\nThis will stop flash detection"},
      {false, false, "Do you want to close Brackwater Agent?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flash ? "flash " : "") + (c.camera ? "camera" : ""));
    Settings(c.flash, c.camera);
    Open();
    answer_ = false;
    questions_.clear();
    form_->Exit1->trigger();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], c.asked);
    // Switched the other way through the window: the question follows what was applied.
    form_->SDCardBox->setChecked(!c.flash);
    form_->CameraBox->setChecked(!c.camera);
    form_->ApplyClick();
    // Apply has hidden the window, so it is shown again before the next exit.
    form_->show();
    questions_.clear();
    form_->Exit1->trigger();
    ASSERT_EQ(questions_.size(), 1u);
    // With both switches turned, {true, true} becomes (false, false) and the question loses its
    // second line. The literal texts above pin the wording; this line checks that the window
    // follows the applied state.
    EXPECT_EQ(questions_[0], CloseQuestion(!c.flash, !c.camera).toStdString());
    EXPECT_NE(questions_[0], c.asked);
  }
}

// The agent's own questions open over its window.
TEST_F(AgentWindow, ItsQuestionsOpenOverItsWindow) {
  Settings(false, false);
  Open();
  // A second window keeps its own ConfirmClose, since Open() replaces that of form_ with a
  // recorder and no real message box would appear.
  TMainForm defaults(TAgentDetection{});
  defaults.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&defaults));
  QWidget* parent = nullptr;
  QString asked;
  // Must be set up before ConfirmClose(), which blocks until the box is closed; the timer fires
  // inside the box's own event loop. Parent and text are taken while the box still exists.
  QTimer::singleShot(100, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    parent = box->parentWidget();
    asked = box->text();
    box->reject();
  });
  EXPECT_FALSE(defaults.ConfirmClose("Do you want to close Brackwater Agent?"));
  EXPECT_EQ(parent, &defaults);
  EXPECT_EQ(asked, "Do you want to close Brackwater Agent?");
}

TEST_F(AgentWindow, ExitAsksAndNoKeepsTheAgent) {
  Settings(true, true);
  Open();
  form_->show();
  answer_ = false;
  form_->Exit1->trigger();
  EXPECT_TRUE(form_->isVisible());
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Do you want to close Brackwater Agent?\nThis will stop camera and flash detection");
  answer_ = true;
  form_->Exit1->trigger();
  // After a yes the window is hidden, but the object lives on in form_, so its menu can still be
  // examined.
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(form_->MainPMenu->actions().size(), 2);
  EXPECT_EQ(form_->Options1->text().toStdString(), "Options");
  EXPECT_EQ(form_->Exit1->text().toStdString(), "Exit");
}

}  // namespace
