/*
 * Checks moving a file to a name that must be free, first inside one scratch folder and then from
 * there to another file system. Both ends are examined after a move, because a true or false
 * answer alone would not show a lost source or an overwritten target.
 */
#include "platform/os/filemove.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

TEST(FileMove, MovesOnlyIntoAFreeName) {
  bwtest::TempDir dir;
  std::filesystem::create_directories(dir.path() / "to");
  bwtest::WriteFileText(dir.file("a.jpg"), "first");
  bwtest::WriteFileText(dir.file("b.jpg"), "second");
  bwtest::WriteFileText(dir.file("to/b.jpg"), "already there");

  EXPECT_TRUE(MoveFileNoReplace(dir.file("a.jpg"), dir.file("to/a.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.jpg")));
  EXPECT_EQ(bwtest::ReadFileBytes(dir.file("to/a.jpg")), std::vector<uint8_t>({'f', 'i', 'r', 's', 't'}));

  // A taken name, a missing source and a file onto itself all leave everything as it was.
  EXPECT_FALSE(MoveFileNoReplace(dir.file("b.jpg"), dir.file("to/b.jpg")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("b.jpg")));
  // "already there" is 13 bytes and "second" is 6, so the size tells whether the target was
  // overwritten.
  EXPECT_EQ(std::filesystem::file_size(dir.file("to/b.jpg")), 13u);
  EXPECT_FALSE(MoveFileNoReplace(dir.file("gone.jpg"), dir.file("to/gone.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("to/gone.jpg")));
  EXPECT_FALSE(MoveFileNoReplace(dir.file("b.jpg"), dir.file("b.jpg")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("b.jpg")));
}

TEST(FileMove, CrossesFileSystemsByCopying) {
  // /dev/shm is a file system of its own on Linux, apart from the scratch folder's.
  bwtest::TempDir dir;
  struct stat shm {}, scratch {};
  ASSERT_EQ(::stat("/dev/shm", &shm), 0);
  ASSERT_EQ(::stat(dir.path().c_str(), &scratch), 0);
  // A rename cannot cross devices, so with different device numbers the move can only succeed by
  // copying the bytes and removing the source.
  ASSERT_NE(shm.st_dev, scratch.st_dev) << "the scratch folder is on /dev/shm: nothing to cross";
  const std::string target = "/dev/shm/bw-filemove-" + std::to_string(::getpid()) + ".jpg";
  bwtest::WriteFileText(dir.file("a.jpg"), "payload");
  const bool moved = MoveFileNoReplace(dir.file("a.jpg"), target);
  EXPECT_TRUE(moved);
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.jpg")));
  EXPECT_EQ(std::filesystem::file_size(target), 7u);
  // The target lies outside the scratch folder, which therefore does not clean it up.
  std::filesystem::remove(target);
}

}  // namespace
