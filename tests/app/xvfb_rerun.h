// Tests that drive the program's own windows once more on a real X server: the test binary
// starts itself again under Xvfb with one test, and the screenshots go to the build's
// artifacts folder.
#pragma once

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace bwtest {

inline const std::string kArtifacts = BW_BINARY_DIR "/artifacts";

// A picture of the whole screen when the variable names a folder (the run under Xvfb), else
// of the window itself: "<name>-xvfb.png" or "<name>-offscreen.png" in the artifacts folder.
inline void Screenshot(QWidget* window, const std::string& name, const char* shots_variable) {
  QTest::qWait(300);
  if (const char* folder = std::getenv(shots_variable)) {
    EXPECT_EQ(Run("/usr/bin/import -window root " + Quote(std::string(folder) + "/" + name + "-xvfb.png")).exit_code, 0);
  } else {
    EXPECT_TRUE(window->grab().save(QString::fromStdString(kArtifacts + "/" + name + "-offscreen.png")));
  }
}

// Runs one test of this binary under Xvfb on the xcb platform, with the variable naming
// the artifacts folder; standard error is merged into the output.
inline CommandResult RunTestUnderXvfb(const std::string& test, const char* shots_variable) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return Run(UnderXvfb("1600x1000x24") + "env QT_QPA_PLATFORM=xcb " + std::string(shots_variable) + "=" +
                 Quote(kArtifacts) + " " + Quote(self) + " --gtest_filter=" + test + " 2>&1",
             true);
}

}  // namespace bwtest
