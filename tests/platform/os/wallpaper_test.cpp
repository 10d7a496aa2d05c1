/*
 * Checks which desktop tool is asked to set the wallpaper, in which order, and what happens when
 * none does. Small scripts named like the real tools write their arguments to a log, and the tests
 * search that log for the expected call. The exit code given to a script decides whether the tool
 * accepts or refuses.
 */
#include "platform/os/wallpaper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/exception.h"
#include "tests/support/test_support.h"

namespace {

// Runs the test with a PATH of our own, so only the fake desktop tools are found.
class WallpaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_path_ = getenv("PATH") ? getenv("PATH") : "";
    saved_desktop_ = getenv("XDG_CURRENT_DESKTOP") ? getenv("XDG_CURRENT_DESKTOP") : "";
    setenv("PATH", bin_.path().c_str(), 1);
    bwtest::WriteFileText(picture_.file("sea view.jpg"), "not really a picture");
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", saved_desktop_.c_str(), 1);
  }
  // A tool that records its arguments, one per line, and ends with the exit code.
  void FakeTool(const std::string& name, int exit_code) {
    const std::string path = bin_.file(name);
    // Quoting "$@" keeps an argument with spaces on one line, and appending keeps the calls of
    // several tools in one log.
    bwtest::WriteFileText(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> " + log() + "\nexit " +
                                    std::to_string(exit_code) + "\n");
    chmod(path.c_str(), 0755);
  }
  std::string log() const { return bin_.file("calls.log"); }
  // If no tool has run there is no log file, and the result is an empty string.
  std::string Calls() const {
    std::ifstream in(log());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bwtest::TempDir bin_, picture_;
  std::string saved_path_, saved_desktop_;
};

TEST_F(WallpaperTest, GnomeSettingsTakeTheFileUri) {
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  FakeTool("gsettings", 0);
  SetWallpaper(picture_.file("sea view.jpg"));
  const std::string calls = Calls();
  // The line break between the key and the address shows that they were two separate arguments;
  // the space in the file name has to arrive as %20.
  EXPECT_NE(calls.find("picture-uri\nfile://" + picture_.path().string() + "/sea%20view.jpg"), std::string::npos)
      << calls;
}

TEST_F(WallpaperTest, PlasmaIsAskedFirstOnKde) {
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  FakeTool("dbus-send", 0);
  // This tool would succeed too, so its absence from the log shows that the search ended with the
  // first success.
  FakeTool("gsettings", 0);
  SetWallpaper(picture_.file("sea view.jpg"));
  const std::string calls = Calls();
  EXPECT_NE(calls.find("org.kde.PlasmaShell.evaluateScript"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("picture-uri"), std::string::npos) << calls;
}

TEST_F(WallpaperTest, ARefusingDesktopFallsThroughToThePortal) {
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  // Exit code 1 makes the tool refuse, so the next way has to be tried.
  FakeTool("gsettings", 1);
  FakeTool("gdbus", 0);
  SetWallpaper(picture_.file("sea view.jpg"));
  EXPECT_NE(Calls().find("org.freedesktop.portal.Wallpaper.SetWallpaperURI"), std::string::npos);
}

TEST_F(WallpaperTest, NoDesktopAnsweringIsAReadableError) {
  // No fake tool is made here, so the search path leads to an empty folder.
  setenv("XDG_CURRENT_DESKTOP", "", 1);
  try {
    SetWallpaper(picture_.file("sea view.jpg"));
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Cannot set the wallpaper"), std::string::npos);
  }
}

TEST_F(WallpaperTest, AMissingFileIsAnError) {
  // A willing tool is present, so the empty log shows that the missing file is noticed before any
  // tool is started.
  FakeTool("gsettings", 0);
  EXPECT_THROW(SetWallpaper(picture_.file("gone.jpg")), Exception);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
