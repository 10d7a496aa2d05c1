// The file-operation workers: their reports, the cancel, the final report that always comes
// and is the only one marked done, and what each does to the files.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "app/fileoperationthread.h"
#include "app/imageactionsthread.h"
#include "app/movethread.h"
#include "platform/core/owned_workers.h"
#include "tests/support/block_picture.h"
#include "tests/support/pnm_image.h"
#include "tests/support/test_support.h"

using bwtest::Quote;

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

// The samples a file decodes to, as ImageMagick writes them.
std::string Pixels(const std::string& file) {
  const bwtest::CommandResult r = bwtest::Run(std::string(bwtest::kConvert) + " " + Quote(file) + "[0] -depth 8 ppm:-");
  EXPECT_EQ(r.exit_code, 0) << file;
  return r.out;
}

void MustRun(const std::string& command) {
  const bwtest::CommandResult r = bwtest::Run(command, true);
  ASSERT_EQ(r.exit_code, 0) << command << "\n" << r.out;
}

TEST_F(FileOperationTest, RotatingTurnsJpegLosslesslyOthersByRewritingAndSkipsWhatItCannotTurnWhole) {
  const std::string jpg = dir_.file("a.jpg"), png = dir_.file("b.png"), tif = dir_.file("pages.tif"),
                    gif = dir_.file("anim.gif"), bad = dir_.file("bad.png");
  MustRun(std::string(bwtest::kConvert) + " -size 64x48 gradient:red-blue -sampling-factor 2x2 " + Quote(jpg));
  // Shown upside down: the turn to the left then brings it upright and a quarter to the right.
  MustRun("exiftool -q -overwrite_original -Orientation#=3 " + Quote(jpg));
  MustRun(std::string(bwtest::kConvert) + " -size 40x30 gradient:green-yellow -depth 8 " + Quote(png));
  MustRun(std::string(bwtest::kConvert) + " -size 40x30 xc:red xc:blue " + Quote(tif));
  MustRun(std::string(bwtest::kConvert) + " -delay 10 -size 40x30 xc:red xc:blue " + Quote(gif));
  bwtest::WriteFileText(bad, "not a picture");
  MustRun("jpegtran -rotate 90 -trim -outfile " + Quote(dir_.file("ref.jpg")) + " " + Quote(jpg));
  MustRun(std::string(bwtest::kConvert) + " " + Quote(png) + " -rotate -90 " + Quote(dir_.file("ref.png")));
  const auto tif_bytes = bwtest::ReadFileBytes(tif), gif_bytes = bwtest::ReadFileBytes(gif),
             bad_bytes = bwtest::ReadFileBytes(bad);

  auto worker = std::make_unique<TImageActionsThread>(std::vector<std::string>{bad, tif, jpg, gif, png}, iaRotateLeft,
                                                      &progress_, &cancel_, Recorder());
  const TImageActionsThread* turned = worker.get();
  RunToEnd(std::move(worker));
  const std::vector<TReport> expected = {{0, false}, {20, false}, {40, false}, {60, false}, {80, false}, {100, true}};
  EXPECT_EQ(reports_, expected);
  EXPECT_TRUE(Pixels(jpg) == Pixels(dir_.file("ref.jpg"))) << "turned in the DCT domain, as jpegtran does";
  EXPECT_EQ(bwtest::Run("exiftool -s3 -n -Orientation " + Quote(jpg)).out, "1\n");
  EXPECT_TRUE(Pixels(png) == Pixels(dir_.file("ref.png"))) << "turned a quarter to the left";
  EXPECT_EQ(bwtest::ReadFileBytes(tif), tif_bytes) << "a multi-page file is not cut to one page";
  EXPECT_EQ(bwtest::ReadFileBytes(gif), gif_bytes) << "an animation is not cut to one frame";
  EXPECT_EQ(bwtest::ReadFileBytes(bad), bad_bytes);
  // The files left as they were, each with the reason the user is told.
  const std::vector<TFileFailure>& failures = turned->Failures();
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].FileName, bad);
  EXPECT_FALSE(failures[0].Reason.empty());
  EXPECT_EQ(failures[1], (TFileFailure{tif, "It holds 2 pages, and a turn would keep only the first."}));
  EXPECT_EQ(failures[2], (TFileFailure{gif, "It holds 2 frames, and a turn would keep only the first."}));
  // Nothing the rewrites wrote beside the files is left.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "anim.gif", "b.png", "bad.png", "pages.tif", "ref.jpg", "ref.png"}));
}

// What a viewer that follows the orientation shows of each file, as ImageMagick draws it,
// turned further by Turn (ImageMagick's -rotate, clockwise) when one is given: one run for
// all, each picture into a PPM file of its own beside them, named after Name.
std::vector<std::vector<uint8_t>> Shown(const std::vector<std::string>& files, const std::string& Name,
                                        const std::string& Turn = "") {
  std::string command = bwtest::kConvert;
  for (const std::string& file : files) command += " " + Quote(file);
  const std::string pattern = (std::filesystem::path(files.front()).parent_path() / (Name + "%d.ppm")).string();
  MustRun(command + " -auto-orient " + (Turn.empty() ? "" : "-rotate " + Turn) + " -depth 8 " + Quote(pattern));
  std::vector<std::vector<uint8_t>> shown;
  for (size_t i = 0; i < files.size(); ++i) {
    char name[512];
    std::snprintf(name, sizeof name, pattern.c_str(), int(i));
    shown.push_back(bwtest::ReadFileBytes(name));
  }
  return shown;
}

// Whatever orientation a photo is stored with, a turn shows it turned by the quarter asked,
// and its file then says orientation 1 or none, so no viewer turns it once more. JPEG turns
// losslessly; a TIFF, whose reader follows its orientation too, is written back upright.
TEST_F(FileOperationTest, ATurnShowsThePhotoTurnedByTheQuarterAskedWhateverItsOrientation) {
  // Flat blocks: a transposed JPEG decodes to the very samples of the picture transposed.
  bwtest::WritePnm(dir_.file("blocks.ppm"), bwtest::FlatBlockPicture(6, 4));
  const struct {
    const char* ext;
    const char* make;
  } formats[] = {{"jpg", " -sampling-factor 1x1 -quality 95 "}, {"tif", " -compress lzw "}};
  std::vector<std::string> sources;
  std::string tagging = "exiftool";
  for (const auto& format : formats) {
    const std::string plain = dir_.file(std::string("plain.") + format.ext);
    MustRun(std::string(bwtest::kConvert) + " " + Quote(dir_.file("blocks.ppm")) + format.make + Quote(plain));
    for (int orientation = 1; orientation <= 8; ++orientation) {
      sources.push_back(dir_.file("source" + std::to_string(orientation) + "." + format.ext));
      tagging += " -Orientation#=" + std::to_string(orientation) + " -o " + Quote(sources.back()) + " " + Quote(plain) +
                 " -execute";
    }
  }
  MustRun(tagging + " -common_args -q");
  const struct {
    TImageAction action;
    const char* name;
    const char* turn;
  } turns[] = {{iaRotateRight, "right", "90"}, {iaRotateLeft, "left", "-90"}};
  std::string turned_files;
  for (const auto& turn : turns) {
    std::vector<std::string> files;
    for (const std::string& source : sources) {
      files.push_back(dir_.file(turn.name + std::filesystem::path(source).filename().string()));
      std::filesystem::copy_file(source, files.back());
      turned_files += " " + Quote(files.back());
    }
    auto worker = std::make_unique<TImageActionsThread>(files, turn.action, &progress_, &cancel_, Recorder());
    const TImageActionsThread* turned = worker.get();
    RunToEnd(std::move(worker));
    EXPECT_TRUE(turned->Failures().empty()) << turned->Failures().front().FileName << ": "
                                            << turned->Failures().front().Reason;
    const auto shown = Shown(files, std::string("shown-") + turn.name);
    const auto expected = Shown(sources, std::string("expected-") + turn.name, turn.turn);
    for (size_t i = 0; i < files.size(); ++i)
      EXPECT_TRUE(!shown[i].empty() && shown[i] == expected[i]) << files[i] << " is not shown turned " << turn.name;
  }
  // Each file says orientation 1, or none ("-"), which shows it as stored.
  const bwtest::CommandResult orientations = bwtest::Run("exiftool -q -T -n -Orientation" + turned_files);
  ASSERT_EQ(orientations.exit_code, 0);
  std::istringstream lines(orientations.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(line == "1" || line == "-") << line;
  EXPECT_EQ(count, 2 * int(sources.size()));
}

TEST_F(FileOperationTest, MovingToAnotherFileSystemCopiesChecksAndThenRemoves) {
  // /dev/shm is a memory file system of its own, apart from the scratch folder's disk.
  ASSERT_TRUE(std::filesystem::is_directory("/dev/shm"));
  struct stat shm, scratch;
  ASSERT_EQ(::stat("/dev/shm", &shm), 0);
  ASSERT_EQ(::stat(dir_.path().c_str(), &scratch), 0);
  ASSERT_NE(shm.st_dev, scratch.st_dev) << "the move must cross file systems";
  const std::string target = "/dev/shm/bw-move-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(target);
  const auto files = MakeFiles(3);
  bwtest::WriteFileText(target + "f1.jpg", "taken");
  RunToEnd(std::make_unique<TMoveThread>(files, target, &progress_, &cancel_, Recorder()));
  EXPECT_TRUE(reports_.back().Done);
  EXPECT_FALSE(std::filesystem::exists(files[0]));
  EXPECT_EQ(bwtest::ReadFileBytes(target + "f0.jpg"), std::vector<uint8_t>{'x'});
  EXPECT_TRUE(std::filesystem::exists(files[1])) << "its name is taken there";
  EXPECT_EQ(bwtest::ReadFileBytes(target + "f1.jpg"), (std::vector<uint8_t>{'t', 'a', 'k', 'e', 'n'}));
  EXPECT_FALSE(std::filesystem::exists(files[2]));
  EXPECT_TRUE(std::filesystem::exists(target + "f2.jpg"));
  std::filesystem::remove_all(target);
}

}  // namespace
