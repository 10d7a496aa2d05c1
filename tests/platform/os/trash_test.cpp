/*
 * Checks moving files to the home trash and deleting them for good. The environment variables
 * point to scratch folders, so the user's real trash stays out of it, and the second test uses a
 * home where no trash can be made.
 */
#include "platform/os/trash.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A home whose data folder cannot hold a trash: it would lie under a plain file, which no
// user, root included, can make a folder in.
struct THomeWithoutTrash {
  THomeWithoutTrash()
      : home_env("HOME", home.path().string()), data_env("XDG_DATA_HOME", (home.path() / "blocker" / "share").string()) {
    bwtest::WriteFileText((home.path() / "blocker").string(), "a file, not a folder");
  }
  // The folder must be declared before the two variables, because members are built in this order
  // and both take their value from its path.
  bwtest::TempDir home;
  bwtest::ScopedEnvironment home_env, data_env;
};

TEST(Trash, AFileGoesToTheHomeTrashWithItsRecord) {
  bwtest::TempDir home, photos;
  bwtest::ScopedEnvironment home_env("HOME", home.path().string());
  bwtest::ScopedEnvironment data_env("XDG_DATA_HOME", (home.path() / "share").string());
  const std::string photo = photos.file("a.jpg");
  bwtest::WriteFileText(photo, "pixels");
  ASSERT_TRUE(TrashAvailable(photo));
  EXPECT_FALSE(fs::exists(home.path() / "share")) << "finding out creates nothing";
  ASSERT_TRUE(MoveToTrash(photo));
  EXPECT_FALSE(fs::exists(photo));
  EXPECT_EQ(bwtest::ReadFileBytes((home.path() / "share/Trash/files/a.jpg").string()).size(), 6u);
  EXPECT_TRUE(fs::exists(home.path() / "share/Trash/info/a.jpg.trashinfo"));
}

TEST(Trash, WithoutATrashNothingIsMovedAndOnlyADeleteForGoodRemoves) {
  THomeWithoutTrash no_trash;
  bwtest::TempDir photos;
  fs::create_directories(photos.path() / "trip/day");
  for (const char* name : {"trip/a.jpg", "trip/b.png", "trip/day/c.tif"})
    bwtest::WriteFileText(photos.file(name), "x");
  for (const std::string path : {photos.file("trip/a.jpg"), photos.file("trip")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(TrashAvailable(path));
  }
  EXPECT_FALSE(TrashAvailable(photos.file("missing.jpg")));
  // The count goes into subfolders and leaves folders out: a.jpg and b.png in trip plus c.tif in
  // day make 3.
  EXPECT_EQ(CountFilesIn(photos.file("trip")), 3);
  // Deleting for good must work although no trash is available.
  EXPECT_TRUE(DeleteForGood(photos.file("trip")));
  EXPECT_FALSE(fs::exists(photos.file("trip")));
}

}  // namespace
