/*
 * Checks which paths the numbered special folders give, and that an unknown number gives an empty
 * string.
 */
#include "platform/os/userfolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/test_support.h"

namespace {

TEST(UserFolders, ApplicationDataFollowsXdgConfigHome) {
  bwtest::TempDir config;
  const std::string saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  // The slash is added on purpose: the folder must come back without it.
  setenv("XDG_CONFIG_HOME", (config.path().string() + "/").c_str(), 1);
  EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), config.path().string());
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(UserFolders, DesktopAndPicturesAreNamedAndUnknownNumbersAreEmpty) {
  EXPECT_FALSE(GetSpecialFolder(CSIDL_DESKTOP).empty());
  EXPECT_FALSE(GetSpecialFolder(CSIDL_MYPICTURES).empty());
  EXPECT_NE(GetSpecialFolder(CSIDL_MYPICTURES).back(), '/');
  EXPECT_EQ(GetSpecialFolder(5), "");
}

}  // namespace
