// The real program on a real X server: Brackwater under Xvfb shows its main window with the
// menu button, and a screenshot of the screen is left in the build's artifacts folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/every_kind.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace {

std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs Brackwater under Xvfb with these settings folders (and a file to open, if any); once
// its window shows (and a moment more for the thumbnails) the screen goes to shot, and a
// further start closes it.
int RunAndPhotograph(const bwtest::TempDir& config, const bwtest::TempDir& runtime, const std::string& tree,
                     const std::string& shot, int settle_seconds, const std::string& file = {}) {
  const std::string script =
      "unset QT_QPA_PLATFORM; export XDG_CONFIG_HOME='" + config.path().string() + "' XDG_RUNTIME_DIR='" +
      runtime.path().string() + "'; unset BRACKWATER_UPDATE_SERVER; '" BW_BINARY_DIR "/Brackwater' " +
      (file.empty() ? std::string() : bwtest::Quote(file)) + " & pid=$!; "
      "for i in $(seq 600); do xwininfo -root -tree | grep -q 'Brackwater Watermark' && break; sleep 0.1; done; "
      "sleep " + std::to_string(settle_seconds) + "; xwininfo -root -tree > '" + tree + "'; /usr/bin/import -window root '" + shot + "'; "
      "'" BW_BINARY_DIR "/Brackwater' setupuninstall; "
      "for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; kill $pid 2>/dev/null; wait $pid";
  const std::string script_file = config.file("run.sh");
  std::ofstream(script_file) << script << "\n";
  return std::system((bwtest::UnderXvfb("1600x1000x24") + "bash '" + script_file + "' >/dev/null 2>&1").c_str());
}

TEST(XvfbMainWindow, TheMainWindowAppearsWithItsMenuButton) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"Xvfb", "xwininfo", "/usr/bin/import"}));
  bwtest::TempDir config, runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  std::filesystem::create_directories(artifacts);
  const std::string tree = config.file("tree.txt");
  const std::string shot = artifacts + "/mainwindow-xvfb.png";
  std::filesystem::remove(shot);

  const int rc = RunAndPhotograph(config, runtime, tree, shot, 1);
  EXPECT_EQ(rc, 0) << "the program did not end cleanly";

  const std::string windows = ReadAll(tree);
  EXPECT_NE(windows.find("\"Brackwater Watermark\""), std::string::npos) << windows;
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

TEST(XvfbMainWindow, TheBrowserShowsAFolderOfRealPhotos) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"Xvfb", "xwininfo", "/usr/bin/import"}));
  // The desktop's own background photos where a package brought them, else made ones.
  bwtest::TempDir config, runtime, photos;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  int count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/backgrounds", ec))
    if (entry.path().extension() == ".jpg" && count < 24) {
      std::filesystem::copy_file(entry.path(), photos.path() / entry.path().filename());
      ++count;
    }
  for (; count < 6; ++count)
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 640x480 plasma:fractal -seed " +
                          std::to_string(count + 1) + " " + bwtest::Quote(photos.file("made" + std::to_string(count) + ".jpg")))
                  .exit_code,
              0);
  std::filesystem::create_directories(config.path() / "Brackwater");
  std::ofstream(config.file("Brackwater/Options.ini"))
      << "[Brackwater Options]\nLastFolder=" << photos.path().string() << "\nMaximized=False\nWWidth=1200\nWHeight=760\n";
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  std::filesystem::create_directories(artifacts);
  const std::string shot = artifacts + "/browser-real-photos-xvfb.png";
  std::filesystem::remove(shot);
  EXPECT_EQ(RunAndPhotograph(config, runtime, config.file("tree.txt"), shot, 4), 0);
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_GT(std::filesystem::file_size(shot), 10000u);
}

// The grid of a folder holding every readable kind and two files that cannot be read, then
// the viewer started on one of those: both screens are left in the artifacts folder.
TEST(XvfbMainWindow, TheGridOfEveryKindAndTheViewerOfAnUnreadableFile) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"Xvfb", "xwininfo", "/usr/bin/import", bwtest::kConvert}));
  bwtest::TempDir config, runtime, photos;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  const std::string folder = (photos.path() / "every kind").string();
  ASSERT_TRUE(bwtest::MakeEveryKind(folder));
  const std::string unreadable = folder + "/zz_letter.jpg";
  bwtest::WriteFileText(unreadable, "A letter, not a photograph.\n");
  bwtest::WriteFileText(folder + "/zz_empty.png", "");
  std::filesystem::create_directories(config.path() / "Brackwater");
  std::ofstream(config.file("Brackwater/Options.ini"))
      << "[Brackwater Options]\nLastFolder=" << folder
      << "\nCheckUpdatesOnStartup=False\nMaximized=False\nWLeft=0\nWTop=0\nWWidth=1580\nWHeight=980\n";
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  std::filesystem::create_directories(artifacts);
  const struct {
    const char* shot;
    std::string file;
    int settle_seconds;
  } runs[] = {{"grid-every-format-xvfb.png", "", 6}, {"viewer-unreadable-file-xvfb.png", unreadable, 3}};
  for (const auto& run : runs) {
    const std::string shot = artifacts + "/" + run.shot;
    std::filesystem::remove(shot);
    EXPECT_EQ(RunAndPhotograph(config, runtime, config.file("tree.txt"), shot, run.settle_seconds, run.file), 0)
        << run.shot;
    ASSERT_TRUE(std::filesystem::exists(shot)) << run.shot;
    EXPECT_GT(std::filesystem::file_size(shot), 10000u) << run.shot;
  }
}

}  // namespace
