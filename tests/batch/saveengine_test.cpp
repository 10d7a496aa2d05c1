// The save engine driven as the frames drive it: the batch's end report, the shared queue
// of files, the save folder made only when needed, names of their own (never an original's,
// another file's only when told), the other pages of a file saved over itself, and what
// injected faults (a cancel, a folder that may not be written, a disk that fills up) leave
// behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <random>

#include "app/options.h"
#include "batch/savebatch.h"
#include "batch/saveengine.h"
#include "batch/saveresize.h"
#include "batch/watermark_file.h"
#include "app/watermarkdefaults.h"
#include "imageio/io/image_io.h"
#include "tests/app/config_folder.h"
#include "tests/batch/batch_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A noisy picture: JPEG files of it are large, like photos.
void WriteImage(const std::string& path, int w, int h, unsigned seed = 1) {
  // The generator is seeded by the caller, so one seed gives the same picture in each run, and
  // different seeds give files that can be told apart.
  TPxBitmap bitmap(w, h, px24RGB);
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y) {
    Byte* row = static_cast<Byte*>(bitmap.GetScanLine(y));
    // The slope gives 0 to 127 and the noise another 0 to 127, so the sum ends at 254 and never
    // wraps in a Byte. Where x + y is 300, the slope part is 100 / 2 = 50.
    for (int x = 0; x < w * 3; ++x) row[x] = Byte((x + y) / 3 % 256 / 2 + random() % 128);
  }
  auto io = TPxImageIO::CreateFromBitmap(&bitmap);
  io->Params().SetJPEG_Quality(95);
  io->SaveToFile(path);
  ASSERT_FALSE(io->Aborting()) << path;
}

// The default is a failed load, and the sizes mean something only together with ok.
struct Loaded {
  bool ok = false;
  int width = 0, height = 0;
};

// A reader that did not abort is not enough: the bitmap must hold a picture too, so a file of
// which only the header was read does not count as loaded.
Loaded LoadImage(const std::string& path) {
  TPxBitmap bitmap;
  auto io = TPxImageIO::CreateFromBitmap(&bitmap);
  io->LoadFromFile(path);
  return {!io->Aborting() && !bitmap.IsEmpty(), bitmap.Width(), bitmap.Height()};
}

// Looks for ".tmp" anywhere in a name, in this folder but not below it. The folder must exist,
// because the iterator throws for one that does not.
std::vector<std::string> TempFilesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path().string());
  return found;
}

// The pages as tiffinfo or identify count them.
int PageCount(const std::string& file) {
  if (fs::path(file).extension() == ".gif") {
    // The format prints one line for each frame, so the number of line ends is the number of
    // frames.
    const bwtest::CommandResult run = bwtest::Run("identify -format '%s\\n' " + bwtest::Quote(file));
    EXPECT_EQ(run.exit_code, 0) << file;
    return int(std::count(run.out.begin(), run.out.end(), '\n'));
  }
  // tiffinfo prints the searched heading once per directory. Its error output is joined to the
  // text so that a failing check shows the reason.
  const bwtest::CommandResult run = bwtest::Run("tiffinfo " + bwtest::Quote(file) + " 2>&1");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  int pages = 0;
  for (size_t at = run.out.find("TIFF Directory at offset"); at != std::string::npos;
       at = run.out.find("TIFF Directory at offset", at + 1))
    ++pages;
  return pages;
}

// A page's size and its pixels, as ImageMagick decodes them.
std::string PagePixels(const std::string& file, int page) {
  // ImageMagick counts the pages in brackets from 0, so page 1 is the second one.
  const std::string frame = bwtest::Quote(file + "[" + std::to_string(page) + "]");
  const bwtest::CommandResult size = bwtest::Run(std::string(bwtest::kConvert) + " " + frame + " -format '%wx%h ' info:");
  // Raw RGB bytes leave out compression and metadata, so a page that was encoded anew with the
  // same pixels compares equal.
  const bwtest::CommandResult pixels = bwtest::Run(std::string(bwtest::kConvert) + " " + frame + " -depth 8 rgb:-");
  EXPECT_EQ(pixels.exit_code, 0) << file << " page " << page;
  EXPECT_FALSE(pixels.out.empty()) << file << " page " << page;
  // The size goes in front because raw pixels do not tell 40x30 from 30x40. Callers also read the
  // page's size from this prefix.
  return size.out + pixels.out;
}

// Two pages of different pictures, 40 x 30 each, made by ImageMagick.
std::string MakeTwoPages(const std::string& file, const std::string& extra = "") {
  const bwtest::CommandResult made =
      bwtest::Run(std::string(bwtest::kConvert) + " -size 40x30 gradient:red-blue -size 40x30 plasma:fractal -seed 4 " +
                  extra + " " + bwtest::Quote(file) + " 2>&1");
  EXPECT_EQ(made.exit_code, 0) << made.out;
  // Makes sure of the starting point: without two pages here, the later checks on the second page
  // would prove nothing about the engine.
  EXPECT_EQ(PageCount(file), 2) << file;
  return file;
}

// Drives the shared engine with the test's own progress, cancel flag and callbacks. Unless a test
// changes the options, files are converted to PNG, at their own size, into out/. A test that runs
// more than one batch clears reports_ before the next, because Ended() and the count of hundreds
// in RunBatch() look at the whole list.
class SaveEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = TOptions::GetOptions();
    options_->SetResize(false);
    options_->SetReplaceOriginalImages(false);
    options_->SetConvertImages(true);
    options_->SetSavingFormat(ifPNG);
    options_->SetSaveImagesFolder(dir_.file("out"));
    engine_ = TSaveEngine::GetSave();
    engine_->SetHandles(&progress_, &cancel_);
    // The last callback carries no value, so it reads progress_ itself. It stores the report
    // before calling on_report_, which lets a test act in the middle of a batch, for example by
    // setting cancel_.
    engine_->SetBrowserCalls({[] { return true; }, [this](const std::string& caption) { panels_.push_back(caption); },
                              [this] {
                                reports_.push_back(progress_);
                                if (on_report_) on_report_(progress_);
                              }});
  }
  // The engine holds the addresses of progress_ and cancel_, and callbacks that capture the
  // fixture. A batch left running by a failed assertion therefore has to end before these members
  // are destroyed.
  void TearDown() override {
    engine_->CancelAndWait();
    TSaveEngine::FreeSave();
  }

  // Writes p0.jpg, p1.jpg and so on below the test's folder, making the subfolder if needed. The
  // seed is the index plus one, so the pictures differ.
  std::vector<std::string> MakeJpegs(int count, int w = 64, int h = 48, const std::string& folder = "in") {
    fs::create_directories(dir_.path() / folder);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(dir_.file(folder + "/p" + std::to_string(i) + ".jpg"));
      WriteImage(files.back(), w, h, unsigned(i + 1));
    }
    return files;
  }

  // Needs both signs of the end: the report of 100, and an engine that no longer runs. Either one
  // alone could let a test go on too early.
  bool Ended() const { return !reports_.empty() && reports_.back() == 100 && !engine_->Running(); }
  // Calls start, turns the GUI loop until the batch has ended, then checks the reports: none falls
  // below the one before, and 100 comes exactly once. An old 100 left in reports_ would satisfy
  // the wait too soon or be counted as a second one.
  void RunBatch(const std::function<void()>& start) {
    start();
    ASSERT_TRUE(bwtest::PumpUntil([this] { return Ended(); })) << "no end report";
    // Nothing further comes after the end.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    int hundreds = 0;
    for (Integer r : reports_) hundreds += r == 100;
    EXPECT_EQ(hundreds, 1) << "the frame hears 100 once, from the batch's end";
    for (size_t i = 1; i < reports_.size(); ++i) EXPECT_GE(reports_[i], reports_[i - 1]);
  }

  bwtest::ConfigFolder config_;
  bwtest::TempDir dir_;
  TOptions* options_ = nullptr;
  TSaveEngine* engine_ = nullptr;
  std::atomic<Integer> progress_{-1};
  // Starts as true so that a test can see a batch clear it. If it stayed set, the first batch
  // would look cancelled from the start.
  std::atomic<bool> cancel_{true};
  std::vector<std::string> panels_;
  std::vector<Integer> reports_;
  std::function<void(Integer)> on_report_;
};

TEST_F(SaveEngineTest, AnEmptyListEndsAtOnceWith100AfterTheHandlerReturned) {
  engine_->SaveFiles({}, "");
  EXPECT_TRUE(reports_.empty()) << "the end comes after the frame's handler has returned";
  EXPECT_EQ(panels_, std::vector<std::string>{"Saving files"});
  // The batch was started above, so nothing is started here: this call only turns the loop until
  // the end report has come.
  RunBatch([] {});
  EXPECT_EQ(reports_, std::vector<Integer>{100});
  EXPECT_FALSE(fs::exists(dir_.file("out")));
}

TEST_F(SaveEngineTest, FifteenFilesOnEightThreadsAreAllSaved) {
  const auto files = MakeJpegs(15);
  // The thread count is set before the batch starts. With fifteen files on eight threads, at least
  // one thread has to come back to the queue for a second file.
  engine_->ThreadCount = 8;
  RunBatch([&] { engine_->SaveFiles(files, ""); });
  EXPECT_FALSE(cancel_) << "a batch clears the cancel flag when it starts";
  for (int i = 0; i < 15; ++i) {
    const Loaded out = LoadImage(dir_.file("out/p" + std::to_string(i) + ".png"));
    EXPECT_TRUE(out.ok && out.width == 64 && out.height == 48) << i;
  }
  // Fifteen files of five parts each make 75, so no step of any file was skipped or counted twice.
  EXPECT_EQ(engine_->FDoneParts, 75) << "five fifths for each file";
  EXPECT_TRUE(engine_->Failures().empty());
}

TEST_F(SaveEngineTest, FilesThatFailToLoadEndWith100AndSayWhy) {
  fs::create_directories(dir_.path() / "in");
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back(dir_.file("in/bad" + std::to_string(i) + ".jpg"));
    bwtest::WriteFileText(files.back(), "not a picture");
  }
  RunBatch([&] { engine_->SaveFiles(files, ""); });
  // The four files reach 4 of their 20 parts, yet RunBatch() has seen a 100: the end report does
  // not depend on all the parts being done.
  EXPECT_EQ(engine_->FDoneParts, 4) << "one fifth for a file that does not load";
  EXPECT_EQ(engine_->Failures().size(), 4u);
  EXPECT_FALSE(fs::exists(dir_.file("out"))) << "nothing went into the save folder";
}

// A file whose header is read but that holds no picture (a TIFF whose first directory lies
// past its end, a GIF without a frame) is reported as not read, with the reader's reason, on
// the batch's road and on the viewer's Apply, which saves over the file: nothing is written,
// and the file stays as it was.
TEST_F(SaveEngineTest, AFileThatHoldsNoPictureIsReportedWithTheReadersReason) {
  // Each file comes with the text its reader must give. The engine's reason is compared as a
  // whole, prefix included, so a general message in place of the reader's own would fail.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } files[] = {
      {"header.tif", {'I', 'I', 42, 0, 0x00, 0x10, 0, 0}, "TIFF: the first image directory, at offset 4096, lies outside the file"},
      {"frameless.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, "GIF: the file holds no image"},
  };
  fs::create_directories(dir_.path() / "in");
  for (const auto& f : files) {
    for (const bool apply : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (apply ? ", the viewer's Apply" : ", a batch to PNG"));
      const std::string file = dir_.file(std::string("in/") + f.name);
      // The file is written afresh for each road, so the second road does not depend on what the
      // first one left.
      bwtest::WriteFileBytes(file, f.bytes);
      TRenderOptions brighter;
      // An adjustment gives the Apply real work, so an untouched file cannot be explained by there
      // having been nothing to change.
      brighter.Brightness = 60;
      reports_.clear();
      if (apply) RunBatch([&] { engine_->SaveFile(file, brighter, true, {}); });
      else RunBatch([&] { engine_->SaveFiles({file}, ""); });
      const auto failures = engine_->Failures();
      // One failure in each round also shows that the failures of an earlier batch do not pile up.
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].FileName, file);
      EXPECT_EQ(failures[0].Reason, std::string("The file could not be read: ") + f.reason);
      EXPECT_NE(engine_->TakeFailuresReport().find(f.reason), std::string::npos);
      EXPECT_EQ(bwtest::ReadFileBytes(file), f.bytes);
      EXPECT_EQ(TempFilesIn(dir_.path() / "in"), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(dir_.file("out"))) << "nothing went into the save folder";
    }
  }
}

TEST_F(SaveEngineTest, TheSaveFolderIsMadeOnlyWhenAFileGoesThere) {
  auto files = MakeJpegs(3);
  // No part of this path exists yet. The check on "deep" below looks at the topmost folder, so
  // even a parent made too early would be noticed.
  const std::string folder = dir_.file("deep/er/out");
  options_->SetSaveImagesFolder(folder);
  options_->SetReplaceOriginalImages(true);
  RunBatch([&] { engine_->SaveFiles(files, ""); });
  EXPECT_FALSE(fs::exists(dir_.file("deep"))) << "every file was written over its source";
  for (const auto& f : files) EXPECT_TRUE(LoadImage(f).ok);

  // The same files and the same folder setting, but now the outputs do go there, so all three
  // levels have to be made.
  options_->SetReplaceOriginalImages(false);
  reports_.clear();
  RunBatch([&] { engine_->SaveFiles(files, ""); });
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(LoadImage(folder + "/p" + std::to_string(i) + ".png").ok);
}

TEST_F(SaveEngineTest, AFolderThatCannotBeMadeCancelsTheBatch) {
  const auto files = MakeJpegs(6);
  // A plain file stands where the parent folder should be, so making the folder fails whatever the
  // permissions are, also for root.
  bwtest::WriteFileText(dir_.file("plain"), "a file where a folder should be");
  options_->SetSaveImagesFolder(dir_.file("plain/out"));
  engine_->ThreadCount = 2;
  RunBatch([&] { engine_->SaveFiles(files, ""); });
  // The engine sets the caller's own cancel flag, since no further file could be saved there
  // either. The batch still has to report its end, which RunBatch() waits for.
  EXPECT_TRUE(cancel_);
  const auto failures = engine_->Failures();
  ASSERT_FALSE(failures.empty());
  EXPECT_NE(failures.front().Reason.find("Cannot create folder"), std::string::npos) << failures.front().Reason;
}

TEST_F(SaveEngineTest, TwoSourcesOfOneNameGetTwoOutputs) {
  fs::create_directories(dir_.path() / "in");
  WriteImage(dir_.file("in/photo.jpg"), 64, 48);
  // The second picture has another size, so the test can tell which source went into which output.
  TPxBitmap wide(80, 40, px24RGB);
  wide.Fill(TColor(0x2040A0));
  TPxImageIO::CreateFromBitmap(&wide)->SaveToFile(dir_.file("in/photo.png"));
  options_->SetSavingFormat(ifJpeg);
  // With two threads either file may be finished first. The plain name must still go to the first
  // file of the list and "(2)" to the second.
  engine_->ThreadCount = 2;
  RunBatch([&] { engine_->SaveFiles({dir_.file("in/photo.jpg"), dir_.file("in/photo.png")}, ""); });
  const Loaded first = LoadImage(dir_.file("out/photo.jpg"));
  const Loaded second = LoadImage(dir_.file("out/photo (2).jpg"));
  EXPECT_TRUE(first.ok && first.width == 64 && first.height == 48);
  EXPECT_TRUE(second.ok && second.width == 80 && second.height == 40);
}

// Saved into the photos' own folder, and into a folder that holds another file of an
// output's name: the original is never written over, the other file only when the user
// chose to replace it; keeping both puts the new file under a free name.
TEST_F(SaveEngineTest, FilesInTheOutputsPlacesStayUnlessReplaced) {
  // The original keeps its bytes in all four cases, even with eoReplace in its own folder, where
  // the new file takes "(2)". Only the last case may write over another file.
  const struct {
    const char* name;
    bool own_folder;
    TExistingOutputs existing;
    const char* output;      // where the new file goes, in the save folder
    bool other_replaced;     // the other file of the output's name
  } cases[] = {
      {"own folder, keep both", true, eoKeepBoth, "a (2).jpg", false},
      {"own folder, replace", true, eoReplace, "a (2).jpg", false},
      {"other folder, keep both", false, eoKeepBoth, "a (2).jpg", false},
      {"other folder, replace", false, eoReplace, "a.jpg", true},
  };
  // Without conversion the output keeps the name a.jpg, which is what makes it collide with the
  // source or with the other file.
  options_->SetConvertImages(false);
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each round keeps an "a (2).jpg" of an earlier case from taking the name a later
    // case expects to be free.
    const std::string folder = "round" + std::to_string(round++);
    const std::string photo = MakeJpegs(1, 64, 48, folder + "/photos")[0];
    const std::string source = dir_.file(folder + "/photos/a.jpg");
    fs::rename(photo, source);
    const std::string other = dir_.file(folder + "/other/a.jpg");
    fs::create_directories(fs::path(other).parent_path());
    // This text does not load as a picture, so an output that loads under the same name must have
    // been written by the engine.
    bwtest::WriteFileText(other, "another a.jpg, not a copy of the photo");
    const std::vector<uint8_t> source_bytes = bwtest::ReadFileBytes(source);
    const std::vector<uint8_t> other_bytes = bwtest::ReadFileBytes(other);
    // The save folder is the parent of either the source or the other file, so a file named a.jpg
    // is waiting there in each case.
    const fs::path save_folder = fs::path(c.own_folder ? source : other).parent_path();
    options_->SetSaveImagesFolder(save_folder.string());
    reports_.clear();
    RunBatch([&] { engine_->SaveFiles({source}, "", c.existing); });
    EXPECT_TRUE(engine_->Failures().empty());
    EXPECT_EQ(bwtest::ReadFileBytes(source), source_bytes) << "the original was written over";
    EXPECT_EQ(bwtest::ReadFileBytes(other) != other_bytes, c.other_replaced);
    const Loaded out = LoadImage((save_folder / c.output).string());
    EXPECT_TRUE(out.ok && out.width == 64 && out.height == 48) << c.output;
  }
}

TEST_F(SaveEngineTest, TheViewersRotationTurnsTheSavedFile) {
  const auto files = MakeJpegs(1, 64, 48);
  TRenderOptions turned;
  turned.RotationAngle = 90;
  RunBatch([&] { engine_->SaveFile(files[0], turned, true, {}); });
  // Read back from the source path, since the Apply writes over the file. A quarter turn swaps the
  // sides: 64x48 becomes 48x64.
  const Loaded out = LoadImage(files[0]);
  EXPECT_TRUE(out.ok && out.width == 48 && out.height == 64);
}

TEST_F(SaveEngineTest, AReadOnlySaveFolderLeavesNoFileAndEnds) {
  const auto files = MakeJpegs(4);
  fs::create_directories(dir_.path() / "out");
  bwtest::WriteFileText(dir_.file("out/p0.png"), "an older file of the output's name");
  // The folder can still be listed and entered, but no file can be made, renamed or removed in it.
  chmod(dir_.file("out").c_str(), 0555);
  {
    // Root would write in spite of the mode. The threads the engine starts inherit the reduced
    // rights from this one, so the guard has to be in place before the batch starts and until it
    // has ended.
    bwtest::FilePermissionsApply as_a_user;
    RunBatch([&] { engine_->SaveFiles(files, ""); });
  }
  // Given back so that the temporary folder can be emptied and removed after the test.
  chmod(dir_.file("out").c_str(), 0755);
  EXPECT_EQ(fs::directory_iterator(dir_.path() / "out")->path().filename(), "p0.png");
  // Exactly one entry means that neither an output nor a temporary file was left beside the older
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "out"), fs::directory_iterator()), 1);
  EXPECT_EQ(bwtest::ReadFileBytes(dir_.file("out/p0.png")).size(), std::string("an older file of the output's name").size());
  const auto failures = engine_->Failures();
  // One failure for each source: unlike a folder that cannot be made, a folder that refuses files
  // does not stop the batch at the first one.
  ASSERT_EQ(failures.size(), 4u);
  EXPECT_NE(failures.front().Reason.find("Permission denied"), std::string::npos) << failures.front().Reason;
  for (const auto& f : files) EXPECT_TRUE(LoadImage(f).ok);
}

// The disk fills up: writes past a size limit fail as they do on a full volume, so every
// replacement fails midway through its file.
TEST_F(SaveEngineTest, AFullDiskLeavesEveryOriginalWhole) {
  // Pictures of this size, full of noise, need far more than the 8192 bytes allowed below, so no
  // output fits under the limit.
  const auto files = MakeJpegs(6, 400, 300);
  std::vector<std::vector<uint8_t>> before;
  for (const auto& f : files) before.push_back(bwtest::ReadFileBytes(f));
  options_->SetReplaceOriginalImages(true);
  engine_->ThreadCount = 3;
  // The limit covers the whole batch and is gone again before the files are read and compared.
  bwtest::WithFileSizeLimit(8 * 1024, [&] { RunBatch([&] { engine_->SaveFiles(files, ""); }); });
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(bwtest::ReadFileBytes(files[i]), before[i]) << files[i];
  EXPECT_EQ(TempFilesIn(dir_.path() / "in"), std::vector<std::string>{});
  EXPECT_EQ(engine_->Failures().size(), files.size());
}

// Checks that a replacement is all or nothing. A file either has its old bytes or loads as a
// picture of the new size; a half-written one would fail both.
TEST_F(SaveEngineTest, ACancelMidBatchLeavesEachOriginalWholeOrFullyReplaced) {
  const auto files = MakeJpegs(50, 160, 120);
  std::vector<std::vector<uint8_t>> before;
  for (const auto& f : files) before.push_back(bwtest::ReadFileBytes(f));
  options_->SetReplaceOriginalImages(true);
  options_->SetResize(true);
  options_->SetResizeKeepRatio(true);
  options_->SetResizeNotSmallImages(true);
  options_->SetResizeWidth(100);
  options_->SetResizeHeight(100);
  engine_->ThreadCount = 4;
  // Called from the GUI loop while the workers run. At 20 percent of fifty files some are finished
  // and many still wait, so both counts below should be above zero.
  on_report_ = [this](Integer progress) {
    if (progress >= 20) cancel_ = true;
  };
  RunBatch([&] { engine_->SaveFiles(files, ""); });
  int untouched = 0, replaced = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (bwtest::ReadFileBytes(files[i]) == before[i]) {
      ++untouched;
      continue;
    }
    const Loaded out = LoadImage(files[i]);
    // The box of 100 by 100 scales 160x120 by 100 / 160 = 0.625, which gives 100x75.
    EXPECT_TRUE(out.ok && out.width == 100 && out.height == 75) << files[i];
    ++replaced;
  }
  EXPECT_GT(untouched, 0) << "the cancel stopped the batch";
  EXPECT_GT(replaced, 0);
  EXPECT_EQ(TempFilesIn(dir_.path() / "in"), std::vector<std::string>{});
}

// Saved over itself by the viewer's Apply or by a batch replacing the originals, a two-page
// TIFF or a two-frame GIF gets its first page edited and keeps the other as it was.
TEST_F(SaveEngineTest, TheOtherPageStaysWhenTheFirstIsSavedOverItself) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"tiffinfo", "identify", bwtest::kConvert}));
  const struct {
    const char* file;
    bool apply;  // the viewer's Apply, else a batch replacing the originals
  } cases[] = {
      {"apply.tiff", true},
      {"apply.gif", true},
      {"batch.tif", false},
      {"batch.gif", false},
  };
  // Without conversion the output stays a TIFF or a GIF, formats that can hold the second page.
  options_->SetConvertImages(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = MakeTwoPages(dir_.file(c.file));
    // Both pages are read before the save, because the file is about to be written over.
    const std::string first = PagePixels(file, 0), second = PagePixels(file, 1);
    // Switched off for the Apply, which must write over its file without this option; the batch
    // does so only because of it. The resize is likewise left to the batch.
    options_->SetReplaceOriginalImages(!c.apply);
    options_->SetResize(!c.apply);
    options_->SetResizeSizeMode(rtPercent);
    options_->SetResizeKeepRatio(true);
    options_->SetResizeWidth(50);
    options_->SetResizeHeight(50);
    TRenderOptions brighter;
    brighter.Brightness = 60;
    reports_.clear();
    if (c.apply) RunBatch([&] { engine_->SaveFile(file, brighter, true, {}); });
    else RunBatch([&] { engine_->SaveFiles({file}, ""); });
    // Reports each reason in the test's output, which explains why the page checks below would
    // fail.
    for (const TSaveFailure& failure : engine_->Failures()) ADD_FAILURE() << failure.Reason;
    EXPECT_EQ(PageCount(file), 2);
    EXPECT_EQ(PagePixels(file, 1), second) << "the page not shown changed";
    const std::string edited = PagePixels(file, 0);
    EXPECT_NE(edited, first) << "the first page was not saved";
    // Searching backwards from position 0 finds the text only at the very start, where
    // PagePixels() puts the size. The batch's 50 percent turns 40x30 into 20x15; the Apply leaves
    // the size alone.
    EXPECT_EQ(edited.rfind(c.apply ? "40x30 " : "20x15 ", 0), 0u) << edited.substr(0, 12);
  }
}

// The page writer adds only to little-endian TIFFs: a big-endian one stays as it was, whole,
// and the batch's report says why, once.
TEST_F(SaveEngineTest, AFileWhosePageCannotBePutBackIsLeftWholeAndSaysWhy) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"tiffinfo", bwtest::kConvert}));
  fs::create_directories(dir_.path() / "in");
  // The define makes ImageMagick write the TIFF with the most significant byte first, the order
  // the page writer refuses.
  const std::string file = MakeTwoPages(dir_.file("in/motorola.tiff"), "-define tiff:endian=msb");
  const std::vector<uint8_t> before = bwtest::ReadFileBytes(file);
  TRenderOptions brighter;
  brighter.Brightness = 60;
  RunBatch([&] { engine_->SaveFile(file, brighter, true, {}); });
  EXPECT_EQ(bwtest::ReadFileBytes(file), before);
  EXPECT_EQ(TempFilesIn(dir_.path() / "in"), std::vector<std::string>{});
  // Kept in a variable before the report is taken, so that both can be compared below.
  const auto failures = engine_->Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].FileName, file);
  EXPECT_NE(failures[0].Reason.find("holds 2 pages; it was left as it was"), std::string::npos) << failures[0].Reason;
  EXPECT_NE(failures[0].Reason.find("big-endian"), std::string::npos) << failures[0].Reason;
  const std::string report = engine_->TakeFailuresReport();
  EXPECT_NE(report.find(failures[0].Reason), std::string::npos) << report;
  EXPECT_EQ(engine_->TakeFailuresReport(), "") << "the user is told once";
}

TWatermarkOptions Lines() {
  TWatermarkOptions o{};
  DefaultWatermarkOptions(wtLines, o);
  o.LinesColor = TColor(0x0000FF);
  // Full strength, so that the lines hide the photo and leave pure red. The pixel count in the
  // next test accepts no blended shade.
  o.LinesOpasity = 256;
  o.LinesThickness = 8;
  return o;
}

// Saved through the save dialog's road into PNG: which of the outputs carry lines.
TEST_F(SaveEngineTest, TheDialogsTemplateDrawsItsWatermarksAndNoTemplateNone) {
  const auto files = MakeJpegs(2);
  fs::create_directories(options_->TemplateDataFolder());
  // The template lies in the data folder under its name plus .bwt, while SaveFiles() is given the
  // bare name.
  ASSERT_TRUE(WriteWatermarksFile(options_->TemplateDataFolder() + "Crossed.bwt", {Lines()}));
  const auto red_pixels = [](const std::string& path) {
    TPxBitmap b;
    TPxImageIO::CreateFromBitmap(&b)->LoadFromFile(path);
    int red = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        // Rows hold blue, green, red, so p[2] is the red byte. The exact comparison works because
        // PNG keeps the pixels without loss.
        const Byte* p = static_cast<const Byte*>(b.GetScanLine(y)) + 3 * x;
        red += p[2] == 255 && p[1] == 0 && p[0] == 0;
      }
    return red;
  };
  RunBatch([&] { engine_->SaveFiles(files, "Crossed"); });
  EXPECT_GT(red_pixels(dir_.file("out/p0.png")), 100);

  // The viewer's batch carried lines too; the dialog's batch without a template draws none.
  reports_.clear();
  // From here on the outputs of the first batch exist. eoReplace keeps their names, so the counts
  // read the new files and not older ones beside a "(2)".
  RunBatch([&] { engine_->SaveFiles({files[1]}, TRenderOptions{}, false, {Lines()}, eoReplace); });
  EXPECT_GT(red_pixels(dir_.file("out/p1.png")), 100);
  reports_.clear();
  // Both outputs carried lines before this batch, so a count of 0 shows that they were written
  // anew and that no watermark of an earlier batch was kept.
  RunBatch([&] { engine_->SaveFiles(files, "", eoReplace); });
  EXPECT_EQ(red_pixels(dir_.file("out/p0.png")), 0);
  EXPECT_EQ(red_pixels(dir_.file("out/p1.png")), 0);
  reports_.clear();
  RunBatch([&] { engine_->SaveFiles(files, "NoSuchTemplate", eoReplace); });
  EXPECT_EQ(red_pixels(dir_.file("out/p0.png")), 0) << "a template that does not exist draws nothing";
}

TEST_F(SaveEngineTest, ADamagedTemplateSavesNothingAndSaysWhy) {
  const auto files = MakeJpegs(2);
  fs::create_directories(options_->TemplateDataFolder());
  // The count in the file is a word, not a number, so the template exists but cannot be read. That
  // differs from a missing template, with which the files are saved without watermarks.
  bwtest::WriteFileText(options_->TemplateDataFolder() + "Broken.bwt", "[General]\nWatermarkNum=many\n");
  RunBatch([&] { engine_->SaveFiles(files, "Broken"); });
  EXPECT_FALSE(fs::exists(dir_.file("out")));
  const auto failures = engine_->Failures();
  // One failure for two files, under the template's name: the batch gives up before any file is
  // saved, rather than failing once for each.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].FileName, "Broken");
  EXPECT_NE(failures[0].Reason.find("many"), std::string::npos) << failures[0].Reason;
}

// A JPEG fitted into a box of half its size or less is decoded by the library at a reduced
// scale: the output stays within one grey level, on average, of the full decode's, also for
// boxes small enough for an eighth. The photo has grain, which the reduced decode keeps
// least well.
TEST_F(SaveEngineTest, ScaledDecodingStaysWithinOneGreyLevelOfTheFullDecode) {
  fs::create_directories(dir_.path() / "in");
  {
    TPxBitmap photo(2400, 1800, px24RGB);
    std::mt19937 grain(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < photo.Height(); ++y) {
      Byte* row = static_cast<Byte*>(photo.GetScanLine(y));
      for (int x = 0; x < photo.Width(); ++x)
        for (int c = 0; c < 3; ++c) {
          // The waves stay between 38 and 218 and the noise is added to that; the clamp below
          // holds rare outliers within a Byte. The wave length differs by channel, so the three
          // are not copies of one another.
          const double v = 128 + 60 * std::sin(x / (37.0 + 11 * c)) * std::cos(y / 53.0) +
                           30 * std::sin((x + y) / 7.0) + noise(grain);
          row[3 * x + c] = Byte(std::clamp(v, 0.0, 255.0));
        }
    }
    auto io = TPxImageIO::CreateFromBitmap(&photo);
    io->Params().SetJPEG_Quality(92);
    io->SaveToFile(dir_.file("in/photo.jpg"));
  }
  struct TCase {
    int box;
    TIOJPEGScale scale;  // the reduced decode the box allows
  };
  // The scale leaves some room above the box. A quarter of 2400 is 600: enough for 450, but 560 is
  // too near and takes the half, 1200. A box of 1300 is wider than the half and needs the full
  // size. Even 100 stays at a quarter, though an eighth would be 300.
  const TCase cases[] = {{900, ioJPEG_HALF},    {560, ioJPEG_HALF},    {450, ioJPEG_QUARTER}, {290, ioJPEG_QUARTER},
                         {200, ioJPEG_QUARTER}, {100, ioJPEG_QUARTER}, {1300, ioJPEG_FULLSIZE}};
  for (const TCase& c : cases) {
    options_->SetResize(true);
    options_->SetResizeSizeMode(rtPixels);
    options_->SetResizeKeepRatio(true);
    options_->SetResizeWidth(c.box);
    options_->SetResizeHeight(c.box);
    options_->SetResizeFilter(rfLanczos3);
    // Checks the choice of scale by itself, before the two saved pictures are compared.
    EXPECT_EQ(BatchJpegScale(2400, 1800, *options_), c.scale) << c.box;
    // Indexed by the flag: roads[0] is the full decode, roads[1] the scaled one.
    TPxBitmap roads[2];
    for (bool scaled : {false, true}) {
      engine_->ScaledJpegDecoding = scaled;
      reports_.clear();
      // Both roads write the same photo.png, so it is replaced here and loaded before the other
      // road runs. As a PNG it adds no loss of its own to the difference measured.
      RunBatch([&] { engine_->SaveFiles({dir_.file("in/photo.jpg")}, "", eoReplace); });
      TPxImageIO::CreateFromBitmap(&roads[scaled])->LoadFromFile(dir_.file("out/photo.png"));
    }
    ASSERT_EQ(roads[0].Width(), std::min(c.box, 2400)) << c.box;
    // Equal sizes are a precondition of the loop below, which walks the rows of both pictures by
    // the width and height of the first.
    ASSERT_EQ(roads[1].Width(), roads[0].Width()) << c.box;
    ASSERT_EQ(roads[1].Height(), roads[0].Height()) << c.box;
    double sum = 0;
    for (int y = 0; y < roads[0].Height(); ++y) {
      const Byte* a = static_cast<const Byte*>(roads[0].GetScanLine(y));
      const Byte* b = static_cast<const Byte*>(roads[1].GetScanLine(y));
      for (int i = 0; i < roads[0].Width() * 3; ++i) sum += std::abs(int(a[i]) - int(b[i]));
    }
    // The average is taken over the colour bytes, three for each pixel, so it is in grey levels.
    const double mean = sum / (3.0 * roads[0].Width() * roads[0].Height());
    EXPECT_LE(mean, 1.0) << c.box;
    // A mean of exactly 0 would mean that both runs decoded the photo the same way, and the limit
    // above would have tested nothing.
    if (c.scale != ioJPEG_FULLSIZE) EXPECT_GT(mean, 0.0) << "the scaled road ran for " << c.box;
    else EXPECT_EQ(mean, 0.0) << "a box the photo needs more than half of is decoded whole";
  }
}

// The queue hands each file to whichever thread asks next: a thread held up by one large
// file keeps no other file from the rest.
TEST(SaveBatchQueue, AThreadHeldUpByOneFileHoldsNoOther) {
  std::vector<TSaveJob> jobs;
  for (int i = 0; i < 15; ++i) jobs.push_back({"s" + std::to_string(i), "o" + std::to_string(i)});
  bwtest::ConfigFolder config;
  // Built with an empty owner, this pointer refers to the global options without owning them, so
  // the batch's end does not delete them.
  std::shared_ptr<const TOptions> settings(std::shared_ptr<const TOptions>(), TOptions::GetOptions());
  TSaveBatch batch(jobs, settings, {}, false, false, nullptr, nullptr);
  // This thread takes the first job and never comes back for another while the second thread
  // works, as if it were busy with a large file.
  const TSaveJob* held = batch.Next();
  ASSERT_NE(held, nullptr);
  std::vector<std::string> rest;
  std::thread other([&] {
    while (const TSaveJob* job = batch.Next()) rest.push_back(job->Source);
  });
  // The other thread is the only one that writes to rest, and the join makes it readable here. 15
  // jobs less the one held leave 14.
  other.join();
  EXPECT_EQ(rest.size(), 14u);
  EXPECT_EQ(held->Source, "s0");
  // An emptied queue answers null again when it is asked again, which is what ends the loops of
  // several threads.
  EXPECT_EQ(batch.Next(), nullptr);
}

TEST(SaveBatchQueue, ManyThreadsTakeEveryFileOnce) {
  std::vector<TSaveJob> jobs;
  for (int i = 0; i < 500; ++i) jobs.push_back({std::to_string(i), std::to_string(i)});
  bwtest::ConfigFolder config;
  std::shared_ptr<const TOptions> settings(std::shared_ptr<const TOptions>(), TOptions::GetOptions());
  TSaveBatch batch(jobs, settings, {}, false, false, nullptr, nullptr);
  // One counter for each job, without a lock: as long as a job goes to a single thread, no two
  // threads touch the same slot.
  std::vector<int> taken(500, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      while (const TSaveJob* job = batch.Next()) ++taken[size_t(std::stoi(job->Source))];
    });
  for (auto& t : threads) t.join();
  // Compared after all joins. A skipped job would show as 0, one handed out twice as 2.
  EXPECT_EQ(taken, std::vector<int>(500, 1));
}

}  // namespace
