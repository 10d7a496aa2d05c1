// A file is replaced whole or not at all: the new one is written beside it and renamed over
// it only when complete, a link keeps leading to the replaced file, and a device is written
// where it is.
#include "platform/core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string ContentsOf(const std::string& path) {
  const auto bytes = bwtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Lists every entry, so a temporary file left behind shows up as an extra name. Directory order is
// unspecified, hence the sort.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteText(TStream& file, const std::string& text) { file.WriteBuffer(text.data(), Int64(text.size())); }

}  // namespace

TEST(ReplacementFile, TheNewFileTakesThePlaceAndThePermissionsOfTheOld) {
  bwtest::TempDir dir;
  const std::string name = dir.file("notes.txt");
  ASSERT_TRUE(ReplaceFileAtomically(name, "old"));
  // A mode that a newly created file would not usually get, so finding it afterwards shows that it
  // was carried over from the old file.
  ASSERT_EQ(chmod(name.c_str(), 0640), 0);
  WriteFileReplacing(name, [](TStream& file) { WriteText(file, "new contents"); });
  EXPECT_EQ(ContentsOf(name), "new contents");
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and keeps the permission bits with setuid, setgid
  // and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"notes.txt"});
}

// Both cases work on the same file in turn, and after each one the old 3000 bytes must be intact
// and alone in the folder.
TEST(ReplacementFile, AWriterThatFailsLeavesTheOldFileAndNothingBesideIt) {
  bwtest::TempDir dir;
  const std::string name = dir.file("photo.tif");
  const std::string old(3000, 'o');
  ASSERT_TRUE(ReplaceFileAtomically(name, old));
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const std::vector<Case> cases = {
      {"an exception half-way", [&] {
         // The writer fails after four bytes are out, and its own exception type must reach the
         // caller.
         EXPECT_THROW(WriteFileReplacing(name, [](TStream& file) {
                        WriteText(file, "half");
                        throw EStreamError("the writer gave up");
                      }),
                      EStreamError);
       }},
      {"a full disk", [&] {
         // A limit of 1024 bytes stands in for the full disk: the write of 4096 cannot complete.
         // The old file was written before the limit applied.
         bwtest::WithFileSizeLimit(1024, [&] {
           EXPECT_THROW(WriteFileReplacing(name, [](TStream& file) { WriteText(file, std::string(4096, 'n')); }),
                        Exception);
           // This function reports failure by a nonzero result instead of throwing. The temporary
           // string lives until the full expression ends, so its data stays valid during the call.
           EXPECT_NE(ReplaceFileContents(name, std::string(4096, 'n').data(), 4096), 0);
         });
       }},
  };
  for (const Case& c : cases) {
    c.write();
    EXPECT_EQ(ContentsOf(name), old) << c.what;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"photo.tif"}) << c.what;
  }
}

TEST(ReplacementFile, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
  bwtest::TempDir dir;
  fs::create_directories(dir.path() / "album");
  // The link has a folder of its own, so the listing at the end shows that nothing was left beside
  // it.
  const std::string target = dir.file("photo.txt"), link = dir.file("album/photo.txt");
  ASSERT_TRUE(ReplaceFileAtomically(target, "old"));
  fs::create_symlink(target, link);
  WriteFileReplacing(link, [](TStream& file) { WriteText(file, "new"); });
  // Renaming over the link itself would have turned it into a regular file and left the target
  // with "old".
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ContentsOf(target), "new");
  EXPECT_EQ(Names(dir.path() / "album"), std::vector<std::string>{"photo.txt"});
}

TEST(ReplacementFile, ADeviceIsWrittenWhereItIsAndStaysADevice) {
  // Stops the test before it writes anything if the path is not a device here.
  ASSERT_TRUE(fs::is_character_file("/dev/null"));
  WriteFileReplacing("/dev/null", [](TStream& file) { WriteText(file, "thrown away"); });
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The same rule holds for the function that returns a code: 0 means success.
  EXPECT_EQ(ReplaceFileContents("/dev/null", "x", 1), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // Replacing by rename would need a temporary file in the device folder, so no entry may carry
  // such a name.
  for (const auto& entry : fs::directory_iterator("/dev"))
    EXPECT_EQ(entry.path().filename().string().find("null.tmp"), std::string::npos) << entry.path();
}
