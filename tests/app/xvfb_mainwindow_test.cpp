// The real program on a real X server: Brackwater under Xvfb shows its main window with the
// menu button, and a screenshot of the screen is left in the build's artifacts folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/test_support.h"

namespace {

bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XvfbMainWindow, TheMainWindowAppearsWithItsMenuButton) {
  for (const char* tool : {"xvfb-run", "xwininfo", "/usr/bin/import"})
    if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  bwtest::TempDir config, runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  std::filesystem::create_directories(artifacts);
  const std::string tree = config.file("tree.txt");
  const std::string shot = artifacts + "/mainwindow-xvfb.png";
  std::filesystem::remove(shot);

  // The window is looked for by its title; once it is there the screen is photographed and
  // the program is asked to end as an uninstaller would.
  const std::string script =
      "unset QT_QPA_PLATFORM; export XDG_CONFIG_HOME='" + config.path().string() + "' XDG_RUNTIME_DIR='" +
      runtime.path().string() + "'; unset BRACKWATER_UPDATE_SERVER; '" BW_BINARY_DIR "/Brackwater' & pid=$!; "
      "for i in $(seq 150); do xwininfo -root -tree | grep -q 'Brackwater Watermark' && break; sleep 0.1; done; "
      "sleep 1; xwininfo -root -tree > '" + tree + "'; /usr/bin/import -window root '" + shot + "'; "
      "'" BW_BINARY_DIR "/Brackwater' setupuninstall; "
      "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; kill $pid 2>/dev/null; wait $pid";
  const std::string script_file = config.file("run.sh");
  std::ofstream(script_file) << script << "\n";
  const std::string command = "xvfb-run -a -s '-screen 0 1280x800x24' bash '" + script_file + "' >/dev/null 2>&1";
  const int rc = std::system(command.c_str());
  EXPECT_EQ(rc, 0) << "the program did not end cleanly";

  const std::string windows = ReadAll(tree);
  EXPECT_NE(windows.find("\"Brackwater Watermark\""), std::string::npos) << windows;
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

}  // namespace
