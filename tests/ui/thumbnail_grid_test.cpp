// The thumbnail grid on a generated folder: which files it lists, how their pictures load
// (fitted, upright, corrupt files marked), that the view is served first and the memory
// stays bounded, and the disk cache.
#include "ui/imagemview.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "imageio/io/image_io.h"
#include "ui/thumbnailfile.h"
#include "ui/thumbnailload.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;

// An ASSERT only leaves the function it stands in, so after a failure here the calling test still
// goes on. Orientation 0 writes no tag at all.
void MakeJpeg(const std::string& file, int width, int height, int orientation = 0) {
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size " + std::to_string(width) + "x" +
                        std::to_string(height) + " gradient:red-blue " + Quote(file))
                .exit_code,
            0);
  if (orientation) {
    // The # makes exiftool take the value as the raw number, such as 6, not as its printed
    // description.
    ASSERT_EQ(bwtest::Run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) + " " +
                          Quote(file))
                  .exit_code,
              0);
  }
}

// One folder for the whole suite: photos of several shapes, a PNG, a broken JPEG and a file
// no reader takes.
class ThumbnailGridTest : public ::testing::Test {
 protected:
  // The suite's tests share this folder, so none may change it; a test that adds or deletes files
  // makes its own TempDir. The letters in front of the names fix the expected order, and b_wide is
  // made before a_turned so that order of creation is not order of name.
  static void SetUpTestSuite() {
    folder_ = new bwtest::TempDir;
    MakeJpeg(folder_->file("b_wide.jpg"), 400, 200);
    MakeJpeg(folder_->file("a_turned.jpg"), 400, 200, 6);
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 30x50 xc:green " +
                          Quote(folder_->file("c_small.png")))
                  .exit_code,
              0);
    // The first bytes are a real JPEG start, so the file looks like a photo until it is decoded.
    // The space after \xE0 also ends the hex escape.
    bwtest::WriteFileText(folder_->file("d_broken.jpg"), "\xFF\xD8\xFF\xE0 this is no JPEG");
    bwtest::WriteFileText(folder_->file("e_notes.txt"), "not a picture");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // Runs the event loop while it waits, which lets finished loads reach the grid. False means the
  // grid was still loading after 20 seconds.
  static bool WaitLoaded(TPxImageMView& grid) {
    return QTest::qWaitFor([&] { return !grid.Loading(); }, 20000);
  }

  static bwtest::TempDir* folder_;
};
bwtest::TempDir* ThumbnailGridTest::folder_ = nullptr;

TEST_F(ThumbnailGridTest, ListsReadableFilesByNameAndLoadsThemFittedAndUpright) {
  TPxImageMView grid;
  grid.resize(900, 600);
  grid.SetThumbSize(104, 104);  // a box of 100 x 100 inside the frame
  grid.SetGridWidth(4);
  grid.SetThreadPoolSize(2);
  grid.show();
  grid.FillFromDirectory(folder_->path().string());
  ASSERT_EQ(grid.ImageCount(), 4);
  const char* names[] = {"a_turned.jpg", "b_wide.jpg", "c_small.png", "d_broken.jpg"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grid.ImageFileName(i), folder_->file(names[i]));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grid.ImageWidth(i), 0) << "nothing is loaded before the loop runs";
  ASSERT_TRUE(WaitLoaded(grid));

  // Sizes in the 100 x 100 box: a_turned is stored as 400 x 200, stands upright as 200 x 400 and
  // shrinks by four to 50 x 100. The original size is expected upright as well.
  const struct {
    int width, height, original_width, original_height;
    bool corrupt;
  } expected[] = {
      {50, 100, 200, 400, false},  // turned a quarter by its orientation tag
      {100, 50, 400, 200, false},
      {30, 50, 30, 50, false},  // never enlarged
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(grid.ImageWidth(i), expected[i].width) << names[i];
    EXPECT_EQ(grid.ImageHeight(i), expected[i].height) << names[i];
    EXPECT_EQ(grid.ImageOriginalWidth(i), expected[i].original_width) << names[i];
    EXPECT_EQ(grid.ImageOriginalHeight(i), expected[i].original_height) << names[i];
    EXPECT_FALSE(grid.ImageCorrupt(i)) << names[i];
  }
  // The broken file shows as such and did not stop the others.
  EXPECT_TRUE(grid.ImageCorrupt(3));
  // Width 0 stands for not loaded in these tests, so a corrupt file must still end up with a
  // picture of some size.
  EXPECT_GT(grid.ImageWidth(3), 0);
}

TEST_F(ThumbnailGridTest, TheViewLoadsFirstAndMemoryStaysBounded) {
  bwtest::TempDir many;
  MakeJpeg(many.file("0000.jpg"), 64, 48);
  // With 0000.jpg this makes 120 files, 30 rows of four. The zeros in front keep name order equal
  // to number order.
  for (int i = 1; i < 120; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.jpg", i);
    std::filesystem::copy_file(many.file("0000.jpg"), many.file(name));
  }
  TPxImageMView grid;
  grid.SetThumbSize(100, 100);
  grid.SetVertBorder(0);
  grid.SetHorizBorder(0);
  grid.SetGridWidth(4);
  // The scroll bar's width is added so that four columns of 100 still fit beside it.
  grid.resize(400 + grid.verticalScrollBar()->sizeHint().width(), 200);  // two rows in view
  grid.SetKeptInvisible(8);
  grid.SetLookAheadRows(1);
  grid.SetThreadPoolSize(3);
  grid.show();
  grid.FillFromDirectory(many.path().string());
  ASSERT_EQ(grid.ImageCount(), 120);
  ASSERT_TRUE(WaitLoaded(grid));
  // The two rows in view and one row ahead, nothing else.
  for (int i = 0; i < 12; ++i) EXPECT_GT(grid.ImageWidth(i), 0) << i;
  // Two rows in view and one ahead make 3 x 4 = 12 pictures, so index 12 is the first that must
  // stay unloaded.
  for (int i = 12; i < 120; ++i) EXPECT_EQ(grid.ImageWidth(i), 0) << i;

  // Scrolling through the whole folder: never more than the view and the kept pictures.
  int most = 0;
  // Each step is one row high, and waiting at every stop means the count is taken with no load
  // under way.
  for (int y = 0; y <= grid.verticalScrollBar()->maximum(); y += 100) {
    grid.verticalScrollBar()->setValue(y);
    ASSERT_TRUE(WaitLoaded(grid));
    most = std::max(most, grid.ThumbnailsInMemory());
  }
  // 12 for the view and the row ahead, 8 from SetKeptInvisible: at most 20 of the 120.
  EXPECT_LE(most, 12 + 8);
  EXPECT_GT(grid.ImageWidth(119), 0);
  EXPECT_EQ(grid.ImageWidth(0), 0) << "the first row was dropped long ago";
}

TEST_F(ThumbnailGridTest, ThumbnailsOutOfMemoryComeBackFromTheDiskCache) {
  bwtest::TempDir many;
  MakeJpeg(many.file("p10.jpg"), 64, 48);
  for (int i = 1; i < 16; ++i) std::filesystem::copy_file(many.file("p10.jpg"), many.file("p" + std::to_string(10 + i) + ".jpg"));
  TPxImageMView grid;
  grid.SetThumbSize(100, 100);
  grid.SetVertBorder(0);
  grid.SetHorizBorder(0);
  grid.SetGridWidth(4);
  grid.resize(400 + grid.verticalScrollBar()->sizeHint().width(), 100);  // one row in view
  // Nothing is kept out of view or loaded ahead, so scrolling away has to drop the first row from
  // memory.
  grid.SetKeptInvisible(0);
  grid.SetLookAheadRows(0);
  grid.SetCacheSize(50);
  grid.SetSaveToDisk(true);
  grid.show();
  grid.FillFromDirectory(many.path().string());
  ASSERT_TRUE(WaitLoaded(grid));
  ASSERT_GT(grid.ImageWidth(0), 0);
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  ASSERT_TRUE(WaitLoaded(grid));
  // Without this check the test could pass on a picture that had never left memory.
  ASSERT_EQ(grid.ImageWidth(0), 0);
  // With the photo itself gone, only the disk copy can bring the thumbnail back.
  std::filesystem::remove(grid.ImageFileName(0));
  grid.verticalScrollBar()->setValue(0);
  ASSERT_TRUE(WaitLoaded(grid));
  EXPECT_GT(grid.ImageWidth(0), 0);
  // A corrupt file has a width too, so the width alone would not prove that the thumbnail came
  // back.
  EXPECT_FALSE(grid.ImageCorrupt(0));
}

// Follows the selection by index: removing image 0 takes it out of {2, 0, 3} and moves 2 and 3
// down to 1 and 2. Deselecting 2 makes the remaining 1 current, and SelectAll adds the missing 0
// and 2 behind it. No picture has to load for this.
TEST_F(ThumbnailGridTest, SelectionKeepsItsOrderAndFollowsRemovals) {
  TPxImageMView grid;
  grid.FillFromDirectory(folder_->path().string());
  grid.SetSelectedImage(2);
  grid.SelectImage(0);
  grid.SelectImage(3);
  EXPECT_EQ(grid.MultiSelectedImages(), (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(grid.SelectedImage(), 3);
  grid.RemoveImage(0);
  EXPECT_EQ(grid.MultiSelectedImages(), (std::vector<int>{1, 2}));
  EXPECT_EQ(grid.ImageCount(), 3);
  grid.Deselect(2);
  EXPECT_EQ(grid.SelectedImage(), 1);
  grid.SelectAll();
  EXPECT_EQ(grid.MultiSelectedImages(), (std::vector<int>{1, 0, 2}));
}

// 4000 x 3000 in a box of 156 scales by 0.039 to 156 x 117. 1 x 5000 would come to a width of
// 0.02, which is raised to 1, and an empty size gives 1 x 1.
TEST(ThumbnailFit, KeepsProportionsAndNeverEnlarges) {
  const struct {
    int w, h, box_w, box_h, fit_w, fit_h;
  } cases[] = {
      {400, 200, 100, 100, 100, 50}, {200, 400, 100, 100, 50, 100}, {30, 50, 100, 100, 30, 50},
      {4000, 3000, 156, 156, 156, 117}, {1, 5000, 100, 100, 1, 100}, {0, 10, 100, 100, 1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitIntoBox(c.w, c.h, c.box_w, c.box_h), QSize(c.fit_w, c.fit_h)) << c.w << "x" << c.h;
}

TEST(ThumbnailFile, RoundTripsAndRefusesForeignFiles) {
  bwtest::TempDir dir;
  TThumbnailImage thumbnail;
  // Seven pixels of three bytes make 21, which QImage pads to 24, so the round trip covers rows
  // with padding.
  thumbnail.Image = QImage(7, 5, QImage::Format_BGR888);
  thumbnail.Image.fill(QColor(10, 20, 30));
  thumbnail.OriginalWidth = 700;
  thumbnail.OriginalHeight = 500;
  ASSERT_TRUE(WriteThumbnailFile(dir.file("t.thm"), thumbnail));
  TThumbnailImage back;
  ASSERT_TRUE(ReadThumbnailFile(dir.file("t.thm"), back));
  EXPECT_EQ(back.Image, thumbnail.Image);
  EXPECT_EQ(back.OriginalWidth, 700);
  EXPECT_EQ(back.OriginalHeight, 500);

  auto bytes = bwtest::ReadFileBytes(dir.file("t.thm"));
  // Written before the first byte is changed, so this file is refused for its missing last byte
  // alone.
  bwtest::WriteFileBytes(dir.file("short.thm"), std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  bytes[0] = 'X';
  bwtest::WriteFileBytes(dir.file("foreign.thm"), bytes);
  for (const char* name : {"short.thm", "foreign.thm", "missing.thm"}) {
    // A new object for each name, so a picture left behind by one refused file cannot hide in the
    // next check.
    TThumbnailImage untouched;
    EXPECT_FALSE(ReadThumbnailFile(dir.file(name), untouched)) << name;
    EXPECT_TRUE(untouched.Image.isNull()) << name;
  }
}

}  // namespace
