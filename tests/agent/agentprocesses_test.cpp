// Real agent processes: one agent per session, the uninstaller's word, and the main
// program started for a card (a tmpfs in a private mount namespace) or a camera (the camera
// library's directory driver). A stand-in "Brackwater" beside a copy of the agent records
// the arguments it gets.
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "agent/agentoptions.h"
#include "platform/core/inifile.h"
#include "platform/os/camera.h"
#include "platform/os/handover.h"
#include "tests/agent/camera_list_reads.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using TStarts = std::vector<std::vector<std::string>>;

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  for (int waited = 0; !condition(); waited += 50) {
    if (waited >= timeout_ms) return false;
    QThread::msleep(50);
  }
  return true;
}

class AgentProcesses : public ::testing::Test {
 protected:
  AgentProcesses() {
    fs::permissions(runtime_.path(), fs::perms::owner_all);
    // The test's own hand-over goes to the agents' runtime folder.
    if (const char* old = getenv("XDG_RUNTIME_DIR")) saved_runtime_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    fs::copy_file(BW_BINARY_DIR "/BrackwaterAgent", bin_.file("BrackwaterAgent"));
    fs::permissions(bin_.file("BrackwaterAgent"), fs::perms::owner_all);
    // Each start writes its arguments, one a line, into a file of its own.
    std::ofstream(bin_.file("Brackwater")) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                            << starts_.path().string() << "/start.'$$\n";
    fs::permissions(bin_.file("Brackwater"), fs::perms::owner_all);
    bwtest::WriteFileText(cameras_.file("list"), "");
    fs::create_directories(config_.path() / "Brackwater");
  }
  ~AgentProcesses() override {
    for (auto& process : processes_) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
    setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
  }
  void Settings(bool flash, bool camera) {
    TIniFile ini(config_.file("Brackwater/Options.ini"));
    ini.WriteString("Agent Options", "DetectFlash", flash ? "True" : "False");
    ini.WriteString("Agent Options", "DetectCamera", camera ? "True" : "False");
  }
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config_.path().string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.path().string()));
    env.insert(kSimulatedCamerasVariable, QString::fromStdString(cameras_.file("list")));
    return env;
  }
  QProcess* Start(const QString& program, const QStringList& arguments = {},
                 const std::vector<std::pair<QString, std::string>>& extra_environment = {}) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = Environment();
    for (const auto& [name, value] : extra_environment) env.insert(name, QString::fromStdString(value));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }
  QProcess* StartAgent() {
    QProcess* agent = Start(QString::fromStdString(bin_.file("BrackwaterAgent")));
    EXPECT_TRUE(WaitUntil([] { return fs::exists(HandOverSocketPath(kAgentChannel)); }, 10000));
    return agent;
  }
  TStarts Starts() const {
    TStarts starts;
    for (const auto& entry : fs::directory_iterator(starts_.path())) {
      std::ifstream file(entry.path());
      std::vector<std::string> arguments;
      for (std::string line; std::getline(file, line);) arguments.push_back(line);
      starts.push_back(arguments);
    }
    return starts;
  }
  void EndAgent(QProcess* agent) {
    ASSERT_TRUE(SendHandOver(kAgentChannel, u"setupuninstall", 5000));
    ASSERT_TRUE(agent->waitForFinished(5000));
    EXPECT_EQ(agent->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent->exitCode(), 0);
  }

  bwtest::TempDir config_, runtime_, bin_, starts_, cameras_;
  std::string saved_runtime_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(AgentProcesses, ASecondAgentEndsAtOnceAndTheUninstallersWordEndsTheFirst) {
  QProcess* first = StartAgent();
  QProcess* second = Start(QString::fromStdString(bin_.file("BrackwaterAgent")));
  ASSERT_TRUE(second->waitForFinished(3000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(second->readAll().toStdString(), "");
  EXPECT_EQ(first->state(), QProcess::Running);
  // Any other word is ignored.
  ASSERT_TRUE(SendHandOver(kAgentChannel, u"drive|/media/x", 5000));
  EXPECT_FALSE(first->waitForFinished(500));
  EndAgent(first);
  EXPECT_TRUE(Starts().empty());
}

TEST_F(AgentProcesses, ACameraArrivingStartsTheMainProgramWithItsNameAsOneArgument) {
  Settings(false, true);
  // A camera is an arrival only after the agent's first look, which reads the camera list
  // last: its reading, seen through inotify, ends that look however slowly the camera library
  // starts on a loaded machine.
  bwtest::WriteFileText(cameras_.file("list"), "");
  TCameraListReads reads(cameras_.file("list"));
  ASSERT_TRUE(reads.Watching());
  QProcess* agent = StartAgent();
  ASSERT_TRUE(WaitUntil([&] { return reads.Read(); }, 20000));
  const std::string name = "Cam \"Pro\" 5 'D' $HOME";
  fs::create_directories(cameras_.path() / "one" / "DCIM");
  bwtest::WriteFileText(cameras_.file("list"), name + "\t" + (cameras_.path() / "one").string() + "\n");
  ASSERT_TRUE(WaitUntil([&] { return !Starts().empty() && !Starts()[0].empty(); }, 15000));
  EndAgent(agent);
  EXPECT_EQ(Starts(), TStarts({{"camera", name}}));
}

// Mounts two cards in the agent's own mount namespace: one with an empty picture folder,
// then one with a photo, each filled before it appears. The agent listens on its channel
// only after its first look at the mounts, so the cards come after that look however slowly
// a loaded machine starts the agent. "mounted" says both are in place.
constexpr const char* kCardScript = R"script(set -u
mount -t tmpfs none /media
"$AGENT" & agent=$!
while [ ! -e "$SOCKET" ]; do sleep 0.1; done
for card in EMPTY CARD; do
  mkdir -p "$STAGE/$card" "/media/$card"
  mount -t tmpfs none "$STAGE/$card"
  mkdir -p "$STAGE/$card/DCIM/100TEST"
  [ "$card" = CARD ] && echo photo > "$STAGE/$card/DCIM/100TEST/IMG_0001.JPG"
  [ "$card" = EMPTY ] && rmdir "$STAGE/$card/DCIM/100TEST"
  mount --move "$STAGE/$card" "/media/$card"
  sleep 1.5
done
touch "$STAGE/../mounted"
wait $agent
)script";

TEST_F(AgentProcesses, ACardWithPhotosMountedWhileTheAgentRunsStartsTheMainProgram) {
  for (const bool detect : {true, false}) {
    SCOPED_TRACE(detect ? "detection on" : "detection off");
    for (const auto& entry : fs::directory_iterator(starts_.path())) fs::remove(entry.path());
    Settings(detect, false);
    bwtest::TempDir stage;
    std::ofstream(stage.file("cards.sh")) << kCardScript;
    fs::create_directories(stage.path() / "mnt");
    QProcess* shell = Start("unshare", {"-m", "--propagation", "private", "sh", QString::fromStdString(stage.file("cards.sh"))},
                            {{"AGENT", bin_.file("BrackwaterAgent")},
                             {"STAGE", (stage.path() / "mnt").string()},
                             {"SOCKET", HandOverSocketPath(kAgentChannel)}});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(stage.path() / "mounted"); }, 30000));
    // The agent looks at the mounts every second: a start comes within a few looks, and with
    // detection off none comes in as many.
    if (detect) ASSERT_TRUE(WaitUntil([&] { return !Starts().empty() && !Starts()[0].empty(); }, 15000));
    else QThread::msleep(3000);
    ASSERT_TRUE(SendHandOver(kAgentChannel, u"setupuninstall", 5000));
    ASSERT_TRUE(shell->waitForFinished(10000));
    EXPECT_EQ(shell->exitCode(), 0) << shell->readAll().toStdString();
    EXPECT_EQ(Starts(), detect ? TStarts({{"drive", "/media/CARD"}}) : TStarts());
  }
}

}  // namespace
