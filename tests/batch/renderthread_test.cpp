// The one-shot effect thread: its progress in one effect and in a list of them, the image it
// leaves, and the end report that always comes, also when an effect fails.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/renderadjustments.h"
#include "batch/renderthread.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"
#include "tests/batch/batch_test_support.h"

namespace {

// Runs TRenderThread over a small made-up photo and checks what its report callback sees and what
// it does to the pixels. The callback from Recorder() stores the shared progress_ together with
// the done flag, and RunToEnd() starts a thread, turns the GUI loop until a done report arrives,
// joins the thread and keeps its failure text. The effects work on photo_ in place, so the pixels
// and reports_ are read after the join. One test drives the thread through a dispatcher of its own
// instead, and the last one checks the progress arithmetic of RenderListProgress without a thread.
struct TReport {
  Integer Progress;
  bool Done;
};

class RenderThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    photo_.Allocate(300, 200, px24RGB);
    for (int y = 0; y < photo_.Height(); ++y) {
      Byte* row = static_cast<Byte*>(photo_.GetScanLine(y));
      // Bytes run from 20 to 219 and differ between neighbours: the first pixel is 20, 27, 34. So
      // the photo is not gray to begin with, and the gray check after reBW means something.
      for (int x = 0; x < photo_.Width() * 3; ++x) row[x] = Byte((x * 7 + y * 3) % 200 + 20);
    }
  }

  // The callback captures the fixture, which must outlive the thread. The report is stored before
  // the throw, so the one that raises is in reports_ too.
  TFileOperationReport Recorder() {
    return [this](bool done) {
      reports_.push_back({progress_, done});
      if (throw_on_first_ && reports_.size() == 1) throw std::runtime_error("the view went away");
    };
  }

  void RunToEnd(std::unique_ptr<TRenderThread> thread) {
    thread->Start();
    bwtest::PumpUntil([this] { return !reports_.empty() && reports_.back().Done; });
    thread->WaitFor();
    failure_ = thread->Failure();
    ASSERT_TRUE(!reports_.empty() && reports_.back().Done) << "no end report";
  }

  TPxBitmap photo_;
  // Starts outside 0..100, so a report sent before the thread has set its progress shows as -1.
  std::atomic<Integer> progress_{-1};
  std::vector<TReport> reports_;
  bool throw_on_first_ = false;
  std::string failure_;
};

TEST_F(RenderThreadTest, OneEffectReportsTheProcessorsPercentagesThen100Once) {
  // The expected picture must be made before the thread starts, since the thread changes photo_
  // itself.
  TPxBitmap expected;
  expected.Assign(photo_);
  TPxImageProc proc(&expected);
  ApplyRenderEffect(proc, reSepia);
  RunToEnd(std::make_unique<TRenderThread>(&photo_, reSepia, &progress_, Recorder()));
  ASSERT_GE(reports_.size(), 2u);
  int hundreds = 0;
  for (size_t i = 0; i + 1 < reports_.size(); ++i) {
    EXPECT_FALSE(reports_[i].Done);
    EXPECT_LT(reports_[i].Progress, 100) << "the 100 comes only with the end";
    if (i > 0) EXPECT_GE(reports_[i].Progress, reports_[i - 1].Progress);
  }
  for (const TReport& r : reports_) hundreds += r.Progress == 100;
  EXPECT_EQ(hundreds, 1);
  EXPECT_EQ(reports_.back().Progress, 100);
  EXPECT_TRUE(failure_.empty());
  EXPECT_EQ(bwtest::CountDifferentBytes(photo_, expected), 0) << "the thread applies the same effect in place";
}

TEST_F(RenderThreadTest, TwoEffectsShareTheProgressInHalves) {
  RunToEnd(std::make_unique<TRenderThread>(&photo_, std::vector<TRenderEffect>{reAutoWB, reBW}, &progress_, Recorder()));
  // The first effect's reports lie within 0..50, the second's within 50..100, rising.
  bool reached_half = false;
  for (size_t i = 0; i < reports_.size(); ++i) {
    EXPECT_GE(reports_[i].Progress, 0);
    EXPECT_LE(reports_[i].Progress, 100);
    if (i > 0) EXPECT_GE(reports_[i].Progress, reports_[i - 1].Progress) << i;
    reached_half |= reports_[i].Progress == 50;
  }
  EXPECT_TRUE(reached_half) << "the report after the first effect";
  EXPECT_EQ(reports_.back().Progress, 100);
  // Black and white came last: every pixel is gray.
  for (int y = 0; y < photo_.Height(); ++y) {
    const Byte* row = static_cast<const Byte*>(photo_.GetScanLine(y));
    for (int x = 0; x < photo_.Width(); ++x) ASSERT_TRUE(row[3 * x] == row[3 * x + 1] && row[3 * x + 1] == row[3 * x + 2]);
  }
}

TEST_F(RenderThreadTest, AnEffectOutsideTheFourChangesNothingButCountsItsShare) {
  TPxBitmap before;
  before.Assign(photo_);
  RunToEnd(std::make_unique<TRenderThread>(&photo_, std::vector<TRenderEffect>{reGamma, reTint}, &progress_, Recorder()));
  EXPECT_EQ(bwtest::CountDifferentBytes(photo_, before), 0);
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_EQ(reports_[0].Progress, 50);
  EXPECT_EQ(reports_[1].Progress, 100);
  EXPECT_TRUE(reports_[2].Done);
}

// The failure: the first report raises, and the error comes back into the worker, in the
// middle of the processor's operation, as the dispatcher's contract has it.
TEST_F(RenderThreadTest, AFailureInsideTheThreadStillEndsTheOperation) {
  throw_on_first_ = true;
  // The dispatcher is global and this one lives on the stack: it goes in before the thread starts,
  // and the old one comes back after the join but before the assertions, which may leave the test
  // early.
  TSyncDispatcher* gui = GetSyncDispatcher();
  TTestDispatcher dispatcher;
  SetSyncDispatcher(&dispatcher);
  auto thread = std::make_unique<TRenderThread>(&photo_, reAutoEn, &progress_, Recorder());
  thread->Start();
  // The bound on the rounds turns a lost end report into a failed assertion instead of an endless
  // loop.
  for (int i = 0; i < 2000 && !(!reports_.empty() && reports_.back().Done); ++i) dispatcher.ProcessMessages(10);
  thread->WaitFor();
  SetSyncDispatcher(gui);
  ASSERT_TRUE(!reports_.empty() && reports_.back().Done) << "no end report";
  EXPECT_EQ(reports_.back().Progress, 100);
  failure_ = thread->Failure();
  EXPECT_NE(failure_.find("the view went away"), std::string::npos) << failure_;
}

TEST(RenderListProgress, StaysWithin0To100AndRisesForAnyCount) {
  for (size_t count = 1; count <= 12; ++count) {
    Integer last = 0;
    for (size_t index = 0; index < count; ++index)
      for (Integer percent = 0; percent <= 100; ++percent) {
        // The value of last carries over from one index to the next, so the step from 100 percent
        // of one effect to 0 percent of the following one may not fall either.
        const Integer p = RenderListProgress(index, count, percent);
        ASSERT_GE(p, last) << count << " " << index << " " << percent;
        ASSERT_LE(p, 100);
        last = p;
      }
    EXPECT_EQ(last, 100) << count;
    EXPECT_EQ(RenderListProgress(count, count, 0), 100);
  }
  EXPECT_EQ(RenderListProgress(0, 3, 0), 0);
  // One effect done and half of the second make 1.5 of 3, which is 50.
  EXPECT_EQ(RenderListProgress(1, 3, 50), 50);
  EXPECT_EQ(RenderListProgress(0, 2, 100), 50);
  EXPECT_EQ(RenderListProgress(5, 3, 250), 100) << "out-of-range values are held inside";
}

}  // namespace
