// The thumbnails' folder of a process that was killed is removed by the next one that makes
// a folder; a folder whose process lives, or that was made a moment ago, stays.
#include "ui/thumbnail_disk_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <chrono>
#include <filesystem>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Points the system's temporary folder somewhere else while it lives.
class TTemporaryFolderFor {
 public:
  explicit TTemporaryFolderFor(const fs::path& folder) : old_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", QByteArray::fromStdString(folder.string()));
  }
  ~TTemporaryFolderFor() {
    if (had_) qputenv("TMPDIR", old_);
    else qunsetenv("TMPDIR");
  }

 private:
  QByteArray old_;
  bool had_;
};

fs::path Folder(const fs::path& parent, const char* name, bool old) {
  const fs::path folder = parent / name;
  fs::create_directories(folder);
  bwtest::WriteFileText((folder / "7.thm").string(), "a thumbnail");
  if (old) fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(2));
  return folder;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ThumbnailDiskCache, AFolderNoLivingProcessHoldsIsRemovedByTheNextOne) {
  bwtest::TempDir temp;
  const TTemporaryFolderFor redirect(temp.path());
  const fs::path abandoned = Folder(temp.path(), "brackwater-thumbnails-killed", true);
  const fs::path held = Folder(temp.path(), "brackwater-thumbnails-living", true);
  const fs::path young = Folder(temp.path(), "brackwater-thumbnails-young", false);
  const fs::path other = Folder(temp.path(), "someone-elses", true);
  // Another process's cache, locked as its owner locks it.
  const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  std::string made;
  {
    TThumbnailDiskCache cache;
    ASSERT_TRUE(cache.IsValid());
    made = fs::path(cache.FilePath("1.thm").toStdString()).parent_path().filename().string();
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(held / "7.thm"));
    EXPECT_TRUE(fs::exists(young / "7.thm"));
    EXPECT_TRUE(fs::exists(other / "7.thm"));
    EXPECT_TRUE(fs::is_directory(temp.path() / made));
    // A second cache of the same process, made after, leaves the first alone: it is held.
    fs::last_write_time(temp.path() / made, fs::file_time_type::clock::now() - std::chrono::hours(2));
    TThumbnailDiskCache second;
    EXPECT_TRUE(fs::is_directory(temp.path() / made));
  }
  ::close(lock);
  EXPECT_EQ(Names(temp.path()),
            (std::vector<std::string>{"brackwater-thumbnails-living", "brackwater-thumbnails-young", "someone-elses"}));
}
