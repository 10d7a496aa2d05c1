// The checked write that every writer goes through: a stream that takes fewer bytes than it
// was handed sets the abort flag of the record and raises nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "tests/support/full_disk_stream.h"

namespace {

TEST(CheckedStreamWrite, ShortWriteSetsTheAbortFlag) {
  struct Case {
    const char* name;
    Int64 room;
    Int64 count;
    bool flag_before;
    bool written;     // the answer
    bool flag_after;  // the record's abort flag afterwards
  };
  const Case cases[] = {
      {"all taken", 100, 10, false, true, false},
      {"exactly the room left", 10, 10, false, true, false},
      {"one byte short", 9, 10, false, false, true},
      {"nothing taken", 0, 10, false, false, true},
      {"nothing asked", 0, 0, false, true, false},
      // The write never clears a flag that someone else set.
      {"all taken after a cancel", 100, 10, true, true, true},
  };
  const std::string data(16, 'd');
  for (const Case& c : cases) {
    bwtest::TFullDiskStream stream(c.room);
    TAbortFlag aborting{c.flag_before};
    TProgressRec progress;
    progress.Aborting = &aborting;
    bool answer = false;
    EXPECT_NO_THROW(answer = SafeStreamWrite(stream, progress, data.data(), c.count)) << c.name;
    EXPECT_EQ(answer, c.written) << c.name;
    EXPECT_EQ(aborting.load(), c.flag_after) << c.name;
    EXPECT_EQ(stream.Size(), std::min(c.room, c.count)) << c.name;
  }
}

TEST(CheckedStreamWrite, ShortWriteGivesItsReason) {
  bwtest::TFullDiskStream stream(2);
  TAbortFlag aborting{false};
  TFailureReason reason;
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.Reason = &reason;
  EXPECT_FALSE(SafeStreamWrite(stream, progress, "abcdef", 6));
  EXPECT_EQ(progress.FailureReason(), kShortWriteReason);
}

// The first reason is the cause; what fails after it is mostly its consequence.
TEST(ProgressFailure, TheFirstReasonIsKeptAndTheFlagAlwaysSet) {
  struct Case {
    const char* name;
    std::vector<const char*> reasons;
    const char* kept;
  };
  const Case cases[] = {
      {"one", {"strip 2 is cut short"}, "strip 2 is cut short"},
      {"the first of two", {"bad length", "short read"}, "bad length"},
      {"an empty one gives none", {"", "short read"}, "short read"},
      {"only empty ones", {"", ""}, ""},
  };
  for (const Case& c : cases) {
    TAbortFlag aborting{false};
    TFailureReason reason;
    TProgressRec progress;
    progress.Aborting = &aborting;
    progress.Reason = &reason;
    // A copy of the record, as codecs hand to their parts, reports to the same place.
    const TProgressRec copy = progress;
    for (size_t i = 0; i < c.reasons.size(); ++i) (i % 2 ? copy : progress).Fail(c.reasons[i]);
    EXPECT_TRUE(aborting.load()) << c.name;
    EXPECT_EQ(progress.FailureReason(), c.kept) << c.name;
    reason.Clear();
    EXPECT_EQ(progress.FailureReason(), "") << c.name;
  }
}

TEST(ProgressFailure, ARecordWithoutAPlaceForTheReasonStillSetsTheFlag) {
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.Fail("unreadable");
  EXPECT_TRUE(aborting.load());
  EXPECT_EQ(progress.FailureReason(), "");
}

TEST(CheckedStreamWrite, RecordWithoutAnAbortFlagOnlyAnswers) {
  bwtest::TFullDiskStream stream(3);
  TProgressRec progress;  // some callers hand over a record without the object's flag
  EXPECT_FALSE(SafeStreamWrite(stream, progress, "abcdef", 6));
  EXPECT_TRUE(SafeStreamWrite(stream, progress, "", 0));
}

}  // namespace
