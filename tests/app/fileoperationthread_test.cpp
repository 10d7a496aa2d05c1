// The file-operation workers: their reports, the cancel, the final report that always comes
// and is the only one marked done, and what each does to the files.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/fileoperationthread.h"
#include "app/imageactionsthread.h"
#include "app/movethread.h"
#include "platform/core/owned_workers.h"
#include "tests/support/test_support.h"

namespace {

struct TReport {
  Integer Progress;
  bool Done;
  bool operator==(const TReport&) const = default;
};

class FileOperationTest : public ::testing::Test {
 protected:
  std::vector<std::string> MakeFiles(int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(dir_.file("f" + std::to_string(i) + ".jpg"));
      bwtest::WriteFileText(files.back(), "x");
    }
    return files;
  }

  TFileOperationReport Recorder(std::function<void()> after_report = nullptr) {
    return [this, after_report](bool done) {
      reports_.push_back({progress_, done});
      if (after_report) after_report();
    };
  }

  // Runs the worker to its end, keeping the GUI loop turning for its reports.
  // Each report waits for the loop; waking on every event keeps hundreds of them quick.
  template <class TWorker>
  void RunToEnd(std::unique_ptr<TWorker> worker) {
    reports_.clear();
    workers_.Start(std::move(worker));
    QElapsedTimer waited;
    waited.start();
    QTimer tick;
    tick.start(20);
    while (!(!reports_.empty() && reports_.back().Done) && waited.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(!reports_.empty() && reports_.back().Done);
  }

  bwtest::TempDir dir_;
  std::atomic<Integer> progress_{-1};
  std::atomic<bool> cancel_{true};
  std::vector<TReport> reports_;
  // Last, so that the workers have ended before what they write goes.
  TOwnedWorkers workers_;
};

TEST_F(FileOperationTest, FourFilesReportAQuarterEachAndDoneOnce) {
  const auto files = MakeFiles(4);
  std::filesystem::create_directories(dir_.path() / "to");
  RunToEnd(std::make_unique<TMoveThread>(files, dir_.file("to/"), &progress_, &cancel_, Recorder()));
  const std::vector<TReport> expected = {{0, false}, {25, false}, {50, false}, {75, false}, {100, true}};
  EXPECT_EQ(reports_, expected);
  EXPECT_FALSE(cancel_) << "a worker clears the cancel flag when it is made";
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::filesystem::exists(dir_.file("to/f" + std::to_string(i) + ".jpg")));
}

TEST_F(FileOperationTest, ACancelAfterTheFirstFileLeavesTheRest) {
  const auto files = MakeFiles(4);
  std::filesystem::create_directories(dir_.path() / "to");
  RunToEnd(std::make_unique<TMoveThread>(files, dir_.file("to/"), &progress_, &cancel_, Recorder([this] { cancel_ = true; })));
  const std::vector<TReport> expected = {{0, false}, {100, true}};
  EXPECT_EQ(reports_, expected);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(std::filesystem::exists(files[size_t(i)])) << i;
}

TEST_F(FileOperationTest, ProgressMayRoundTo100BeforeTheLastFileButOnlyTheEndIsDone) {
  const auto files = MakeFiles(400);
  RunToEnd(std::make_unique<TImageActionsThread>(files, iaDeleteSelection, &progress_, &cancel_, Recorder()));
  ASSERT_EQ(reports_.size(), 401u);
  // After file 398 of 400 the share 99.5 rounds to 100 while a file is still to come.
  EXPECT_EQ(reports_[398], (TReport{100, false}));
  for (size_t i = 0; i < 400; ++i) EXPECT_FALSE(reports_[i].Done) << i;
  EXPECT_EQ(reports_.back(), (TReport{100, true}));
}

TEST_F(FileOperationTest, AnEmptyListStillEnds) {
  RunToEnd(std::make_unique<TMoveThread>(std::vector<std::string>{}, dir_.file("to/"), &progress_, &cancel_, Recorder()));
  EXPECT_EQ(reports_, (std::vector<TReport>{{100, true}}));
}

TEST_F(FileOperationTest, DeletingRemovesTheFilesAndSkipsMissingOnes) {
  auto files = MakeFiles(2);
  files.insert(files.begin() + 1, dir_.file("missing.jpg"));
  RunToEnd(std::make_unique<TImageActionsThread>(files, iaDelete, &progress_, &cancel_, Recorder()));
  EXPECT_EQ(reports_.size(), 4u);
  for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

TEST_F(FileOperationTest, RemovingFromTheSelectionOnlyLeavesTheFile) {
  const auto files = MakeFiles(1);
  RunToEnd(std::make_unique<TImageActionsThread>(files, iaDeleteSelection, &progress_, &cancel_, Recorder()));
  EXPECT_TRUE(std::filesystem::exists(files[0]));
  RunToEnd(std::make_unique<TImageActionsThread>(files, iaDeleteSelectionAndFile, &progress_, &cancel_, Recorder()));
  EXPECT_FALSE(std::filesystem::exists(files[0]));
}

TEST_F(FileOperationTest, MovingOntoATakenNameLeavesTheFile) {
  const auto files = MakeFiles(1);
  std::filesystem::create_directories(dir_.path() / "to");
  bwtest::WriteFileText(dir_.file("to/f0.jpg"), "other");
  RunToEnd(std::make_unique<TMoveThread>(files, dir_.file("to/"), &progress_, &cancel_, Recorder()));
  EXPECT_TRUE(std::filesystem::exists(files[0]));
  EXPECT_EQ(std::filesystem::file_size(dir_.file("to/f0.jpg")), 5u);
  EXPECT_TRUE(reports_.back().Done);
}

}  // namespace
