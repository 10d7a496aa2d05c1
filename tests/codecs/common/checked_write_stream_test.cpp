// The checked view that writers put over their output: its position is its own count, so a
// writer asking where it is does not make a buffered output flush, while real moves still
// reach the output and a short write still sets the abort flag.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "codecs/common/checked_write_stream.h"
#include "tests/support/full_disk_stream.h"

namespace {

struct TAbortFlag {
  std::atomic<bool> aborting{false};
  TProgressRec rec;
  TAbortFlag() { rec.Aborting = &aborting; }
};

std::string Contents(TMemoryStream& s) {
  std::string text(size_t(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(text.data(), Int64(text.size()));
  return text;
}

TEST(CheckedWriteStream, AskingThePositionLeavesTheBufferAlone) {
  TMemoryStream file;
  file.WriteBuffer("head", 4);
  TAbortFlag flag;
  {
    TPxBufferedWriteStream buffered(file, 64);
    TCheckedWriteStream out(buffered, flag.rec);
    EXPECT_EQ(out.Position(), 4);
    EXPECT_EQ(out.Write("abcde", 5), 5);
    EXPECT_EQ(out.Position(), 9);
    EXPECT_EQ(file.Size(), 4);  // still in the buffer
    // A real move reaches the output, and the count follows it.
    EXPECT_EQ(out.Seek(6, soBeginning), 6);
    EXPECT_EQ(out.Write("X", 1), 1);
    EXPECT_EQ(out.Position(), 7);
    EXPECT_EQ(out.Seek(0, soEnd), 9);
    EXPECT_EQ(out.Position(), 9);
    ASSERT_TRUE(buffered.Flush());
  }
  EXPECT_FALSE(flag.aborting.load());
  EXPECT_EQ(Contents(file), "headabXde");
}

TEST(CheckedWriteStream, AShortWriteSetsTheAbortFlagAndIsNotCounted) {
  bwtest::TFullDiskStream disk(3);
  TAbortFlag flag;
  TCheckedWriteStream out(disk, flag.rec);
  EXPECT_EQ(out.Write("ab", 2), 2);
  EXPECT_FALSE(flag.aborting.load());
  EXPECT_EQ(out.Write("cdef", 4), 0);
  EXPECT_TRUE(flag.aborting.load());
  EXPECT_EQ(out.Position(), 2);
}

}  // namespace
