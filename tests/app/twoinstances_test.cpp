// Two real Brackwater processes with a settings folder of their own: the second start
// hands its command line to the first and ends.
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/inifile.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kStartMs = 20000;

class TwoInstancesTest : public ::testing::Test {
 protected:
  TwoInstancesTest() { std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all); }
  ~TwoInstancesTest() override {
    // Whatever the outcome, no process outlives the test.
    for (auto& process : processes_) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
  }

  QProcess* Start(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config_.path().string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.path().string()));
    env.remove("BRACKWATER_UPDATE_SERVER");
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(BW_BINARY_DIR "/Brackwater", arguments);
    EXPECT_TRUE(process->waitForStarted(kStartMs));
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }

  std::string LockFile() const { return runtime_.file("nesrcxvsgd_xdbkqdxpijo_hhepk_gmfmy_bxo_tbblfdt.lock"); }

  std::string Setting(const std::string& key) const {
    return TIniFile(config_.file("Brackwater/Options.ini")).ReadString("Brackwater Options", key, "");
  }

  static bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = kStartMs) {
    for (int waited = 0; !condition(); waited += 50) {
      if (waited >= timeout_ms) return false;
      QThread::msleep(50);
    }
    return true;
  }

  // Asks the running instance to close through a further start, as an uninstaller does.
  void CloseThroughHandOver(QProcess* first) {
    for (int attempt = 0; attempt < 3 && first->state() != QProcess::NotRunning; ++attempt) {
      QProcess* closer = Start({"setupuninstall"});
      ASSERT_TRUE(closer->waitForFinished(kStartMs));
      first->waitForFinished(5000);
    }
  }

  bwtest::TempDir config_, runtime_, pictures_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(TwoInstancesTest, TheSecondStartsPathReachesTheFirstAndItsWordClosesIt) {
  std::filesystem::create_directories(pictures_.path() / "Urlaub 2015");
  const std::string photo = (pictures_.path() / "Urlaub 2015" / "strand.jpg").string();
  bwtest::WriteFileText(photo, "");

  QProcess* first = Start({});
  // The first takes the instance lock at once, long before it publishes its window.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(LockFile()); }));
  // Started now: it waits for the first to publish its window.
  QProcess* second = Start({QString::fromStdString(photo)});
  ASSERT_TRUE(second->waitForFinished(kStartMs));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);

  ASSERT_TRUE(WaitUntil([&] { return !Setting("Handle").empty() && Setting("Handle") != "0"; }));
  EXPECT_EQ(Setting("Handle"), std::to_string(first->processId()));
  // The first opens the photo 200 ms after the hand-over; give it ample time.
  QThread::msleep(2000);

  CloseThroughHandOver(first);
  ASSERT_EQ(first->state(), QProcess::NotRunning);
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Setting("Handle"), "0");
  // Closing stores the browser's folder: the one the handed-over photo lies in.
  EXPECT_EQ(Setting("LastFolder"), (pictures_.path() / "Urlaub 2015").string());
}

TEST_F(TwoInstancesTest, OneInstanceRemainsAndTheLockPassesOnAfterTheEnd) {
  QProcess* first = Start({});
  ASSERT_TRUE(WaitUntil([&] { return !Setting("Handle").empty() && Setting("Handle") != "0"; }));
  // A photo to hand over: a camera that is not connected would be reported in a message box,
  // and the first does not act on the closing word while a box waits for the user.
  const std::string photo = (pictures_.path() / "strand.jpg").string();
  bwtest::WriteFileText(photo, "");
  QProcess* second = Start({QString::fromStdString(photo)});
  ASSERT_TRUE(second->waitForFinished(kStartMs));
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_EQ(Setting("Handle"), std::to_string(first->processId()));

  CloseThroughHandOver(first);
  ASSERT_EQ(first->state(), QProcess::NotRunning);

  // With the first gone, a new start is a first instance again.
  QProcess* again = Start({});
  ASSERT_TRUE(WaitUntil([&] { return Setting("Handle") == std::to_string(again->processId()); }));
  CloseThroughHandOver(again);
  EXPECT_EQ(again->state(), QProcess::NotRunning);
}

}  // namespace
