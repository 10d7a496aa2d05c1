/*
 * Checks chunked file copying on real files in a scratch folder: a plain copy with a progress
 * routine, copies that are cancelled or fail, and a copy held under a temporary name until it is
 * committed. Each test runs one copy and then looks at the disk as well as at the result. Where a
 * target folder is involved, its full listing is compared, so a stray temporary file fails the
 * test just as a damaged target does.
 */
#include "platform/os/filecopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Each draw is 32
// bits wide and the cast keeps the lowest eight.
std::vector<uint8_t> RandomBytes(size_t size) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

// Only the named files: a temporary file left behind would show here.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared with
  // a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileText(const std::string& path) {
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(FileCopy, CopiesByteForByteKeepingTimeAndReportingEveryChunk) {
  bwtest::TempDir dir;
  // Three chunks and a bit, so the routine is called for a partial last chunk too.
  const std::vector<uint8_t> bytes = RandomBytes((8u << 20) * 3 + 1234);
  bwtest::WriteFileBytes(dir.file("IMG_0001.JPG"), bytes);
  // Two days back cannot be mistaken for the moment the copy is written, so an equal time on the
  // target shows that it was carried over.
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(dir.file("IMG_0001.JPG"), when);
  fs::create_directories(dir.path() / "to");

  std::vector<std::pair<int64_t, uint32_t>> calls;
  const TFileCopyResult result = CopyFileChunked(
      dir.file("IMG_0001.JPG"), dir.file("to/IMG_0001.JPG"),
      [&](int64_t total, int64_t done, int64_t, int64_t, uint32_t, uint32_t reason) {
        EXPECT_EQ(total, int64_t(bytes.size()));
        calls.push_back({done, reason});
        return PROGRESS_CONTINUE;
      });
  ASSERT_TRUE(result.Copied) << result.Reason;
  EXPECT_EQ(bwtest::ReadFileBytes(dir.file("to/IMG_0001.JPG")), bytes);
  EXPECT_EQ(fs::last_write_time(dir.file("to/IMG_0001.JPG")), when);
  // The source has 3 * 8388608 + 1234 = 25167058 bytes: one opening call with nothing done, three
  // full chunks and one of 1234 bytes make five calls.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls.front(), std::make_pair(int64_t(0), uint32_t(CALLBACK_STREAM_SWITCH)));
  EXPECT_EQ(calls.back(), std::make_pair(int64_t(bytes.size()), uint32_t(CALLBACK_CHUNK_FINISHED)));
  EXPECT_EQ(FolderNames(dir.path() / "to"), std::vector<std::string>({"IMG_0001.JPG"}));
}

TEST(FileCopy, CancelAndFailureLeaveNoPartialFileAndTheOldTargetWhole) {
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("big.jpg"), RandomBytes((8u << 20) * 2 + 10));
  fs::create_directories(dir.path() / "to");
  bwtest::WriteFileText(dir.file("to/kept.jpg"), "the earlier photo");

  // The two cancel fields choose how the routine stops the copy, by setting the shared flag or by
  // its return value; cancelled is what the result must say. With both off, the copy has to fail
  // by itself.
  struct Case {
    const char* what;
    std::string source, target;
    bool cancel_by_flag, cancel_by_answer, cancelled;
  };
  const Case cases[] = {
      {"cancel flag set after the first chunk", dir.file("big.jpg"), dir.file("to/new.jpg"), true, false, true},
      {"routine answers cancel", dir.file("big.jpg"), dir.file("to/kept.jpg"), false, true, true},
      {"missing source", dir.file("gone.jpg"), dir.file("to/gone.jpg"), false, false, false},
      {"folder as source", dir.path().string(), dir.file("to/folder.jpg"), false, false, false},
      {"missing target folder", dir.file("big.jpg"), dir.file("nowhere/new.jpg"), false, false, false},
      // A folder holds the target's name: the rename over it fails after the bytes went.
      {"target name held by a folder", dir.file("big.jpg"), (dir.path() / "to").string(), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> cancel{false};
    const TFileCopyResult result = CopyFileChunked(
        c.source, c.target,
        [&](int64_t, int64_t done, int64_t, int64_t, uint32_t, uint32_t) {
          // The opening call reports zero bytes done and is let through, so a cancel comes only
          // after data has been copied and there is something to clean up.
          if (done > 0 && c.cancel_by_flag) cancel = true;
          return done > 0 && c.cancel_by_answer ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
        },
        &cancel);
    EXPECT_FALSE(result.Copied);
    EXPECT_EQ(result.Cancelled, c.cancelled);
    EXPECT_FALSE(result.Reason.empty());
    EXPECT_EQ(FolderNames(dir.path() / "to"), std::vector<std::string>({"kept.jpg"}));
    // The text "the earlier photo" is 17 bytes long, so this size shows the old target intact,
    // also in the case that aimed at it.
    EXPECT_EQ(bwtest::ReadFileBytes(dir.file("to/kept.jpg")).size(), 17u);
  }
}

// A copy held for a later, grouped flush takes the target's name only when committed; one
// never committed (dropped, or discarded by a cancel) leaves nothing behind and an old
// target as it was.
TEST(FileCopy, APendingCopyIsNamedOnlyWhenCommitted) {
  bwtest::TempDir dir;
  const std::vector<uint8_t> bytes = RandomBytes(300000);
  bwtest::WriteFileBytes(dir.file("IMG_0001.JPG"), bytes);
  fs::create_directories(dir.path() / "to");
  bwtest::WriteFileText(dir.file("to/OLD.JPG"), "the user's own file");
  const std::string source = dir.file("IMG_0001.JPG");

  // The ways a pending copy can end; each round starts from the same old target.
  enum class End { Commit, CommitAfterOwnFlush, Discard, Drop };
  for (End end : {End::Commit, End::CommitAfterOwnFlush, End::Discard, End::Drop}) {
    SCOPED_TRACE(int(end));
    const std::string target = dir.file("to/OLD.JPG");
    {
      // The inner block ends the life of the pending copy before the folder is listed. In the Drop
      // round its destructor is what has to remove the temporary file.
      TPendingCopy pending;
      ASSERT_TRUE(CopyFileToTemporary(source, target, pending).Copied);
      ASSERT_FALSE(pending.Empty());
      // The bytes are already copied here, yet the target must keep its old text until the commit.
      EXPECT_EQ(FileText(target), "the user's own file");
      std::string reason;
      switch (end) {
        case End::Commit:
          EXPECT_TRUE(pending.Commit(reason)) << reason;
          break;
        case End::CommitAfterOwnFlush:
          // The descriptor has to stay usable until the commit, so that a caller can flush the
          // data itself and then pass true to Commit.
          ASSERT_EQ(::fdatasync(pending.Descriptor()), 0);
          EXPECT_TRUE(pending.Commit(reason, true)) << reason;
          break;
        case End::Discard:
          pending.Discard();
          break;
        case End::Drop:
          break;
      }
      // Commit and Discard must both let go of the temporary file; a dropped copy still holds it
      // at this point and is left out of the check.
      EXPECT_TRUE(pending.Empty() || end == End::Drop);
    }
    EXPECT_EQ(FolderNames(dir.path() / "to"), std::vector<std::string>({"OLD.JPG"}));
    if (end == End::Commit || end == End::CommitAfterOwnFlush) {
      EXPECT_EQ(bwtest::ReadFileBytes(target), bytes);
      // The rounds share one folder, so the old text is put back for the next one.
      bwtest::WriteFileText(target, "the user's own file");
    } else {
      EXPECT_EQ(FileText(target), "the user's own file");
    }
  }
}

TEST(FileCopy, ASourceThatCannotBeReadFails) {
  // Reading the process's own memory at offset 0 fails with an I/O error, whoever runs
  // the test, while the file opens and looks like a regular empty file.
  bwtest::TempDir dir;
  fs::create_symlink("/proc/self/mem", dir.file("locked.jpg"));
  const TFileCopyResult result = CopyFileChunked(dir.file("locked.jpg"), dir.file("copy.jpg"));
  EXPECT_FALSE(result.Copied);
  // The reason has to name the path the caller gave, which is the link and not what it points to.
  EXPECT_NE(result.Reason.find("locked.jpg"), std::string::npos) << result.Reason;
  EXPECT_FALSE(fs::exists(dir.file("copy.jpg")));
}

}  // namespace
