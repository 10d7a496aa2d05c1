// The browser frame driven as a user would, on a generated folder of photos inside the main
// window: selection and captions, thumbnail sizes, folder commands, moving by drag and drop,
// deleting and rotating, and the progress panel of every kind of operation.
#include "app/multiframe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/mainform.h"
#include "app/options.h"
#include "app/singleframe.h"
#include "batch/saveengine.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "tests/app/config_folder.h"
#include "tests/batch/batch_test_support.h"
#include "tests/support/qt/spin_until.h"

namespace {

namespace fs = std::filesystem;
using bwtest::Quote;

using bwtest::SpinUntil;

// Each test runs on its own copy of the five photos and in its own main window, so it may delete,
// move or rotate files freely. The photos themselves are generated once for the suite. The tests
// drive the frame's widgets and methods directly and replace its question and error hooks, so no
// dialog has to be answered.
class MultiFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    photos_ = new bwtest::TempDir;
    // The tests address the photos by thumbnail index in this order: 0 is a.jpg and 4 is e.jpg.
    // The pixel sizes differ from each other, so b.jpg is recognised in the caption by its 120 by
    // 90. Adding or renaming a photo shifts the indices and the counts of five.
    const struct {
      const char* name;
      const char* size;
    } photos[] = {{"a.jpg", "80x60"}, {"b.jpg", "120x90"}, {"c.jpg", "60x80"}, {"d.jpg", "100x50"}, {"e.jpg", "64x64"}};
    for (const auto& photo : photos)
      ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size " + photo.size + " plasma:fractal -seed 7 " +
                            Quote(photos_->file(photo.name)))
                    .exit_code,
                0);
  }
  // The shared folder is deleted here, after the last test of the suite, because each SetUp copies
  // from it.
  static void TearDownTestSuite() {
    delete photos_;
    photos_ = nullptr;
  }

  void SetUp() override {
    // Set before the window exists, so that files a test sends to the trash land under data_ and
    // not in the trash of the user running the tests.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    album_ = (pictures_.path() / "album").string();
    target_ = (pictures_.path() / "target").string();
    fs::create_directories(album_);
    fs::create_directories(target_);
    // The copies take the damage of a test; the originals in photos_ stay whole for the next one.
    for (const auto& entry : fs::directory_iterator(photos_->path()))
      fs::copy_file(entry.path(), fs::path(album_) / entry.path().filename());
    form_ = std::make_unique<TMainForm>(std::vector<std::string>{});
    form_->resize(1000, 700);
    form_->show();
    // A widget can hold the keyboard focus only in an active window, and the key tests wait for
    // the grid to have it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    // Stopped so that its timeout cannot fire while a test spins the event loop and change the
    // folder or view that the test has set up.
    form_->StartupTimer->stop();
    // Borrowed from the form, so the pointer dangles once TearDown has reset form_.
    frame_ = form_->MultiFrame;
    frame_->FolderTree->SetSelectedFolder(album_);
    // The files are listed by the time the folder is selected, hence no wait here; the thumbnail
    // pictures come later, and WaitThumbnails is there for tests that need them.
    ASSERT_EQ(frame_->ImagesMView->ImageCount(), 5);
  }
  // The window goes first, while the folders it shows and the configuration still exist; the
  // fixture's other members are destroyed only after TearDown.
  void TearDown() override { form_.reset(); }

  // The wait keeps the event loop turning and gives back whether the condition came true, so a
  // test that depends on it has to assert the result.
  bool WaitThumbnails() { return SpinUntil([&] { return !frame_->ImagesMView->Loading(); }); }
  bool WaitIdle() { return SpinUntil([&] { return !frame_->IsBusy(); }); }
  std::string Album(const char* name) const { return (fs::path(album_) / name).string(); }
  std::string Target(const char* name) const { return (fs::path(target_) / name).string(); }

  // Replaces the selection by the given thumbnails, in the given order, and with an empty list
  // clears it. SelectionChanged is called once at the end, so the frame updates its panel, caption
  // and file list from the finished set.
  void Select(std::initializer_list<int> thumbs) {
    frame_->ImagesMView->DeselectAll();
    for (int thumb : thumbs) frame_->ImagesMView->SelectImage(thumb);
    frame_->SelectionChanged();
  }

  // Plays a drag of the current selection onto a folder node. The assertions in here only leave
  // this helper, so a caller must wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The folder
  // has to be one the tree can show, otherwise its rectangle stays empty and the wait fails.
  void DropOnTree(const std::string& folder) {
    // The tree lists folders in the background; the node appears a moment later.
    ASSERT_TRUE(SpinUntil([&] { return !frame_->FolderTree->FolderRect(folder).isEmpty(); }));
    const QRect node = frame_->FolderTree->FolderRect(folder);
    // Both events keep only a pointer to this object, so it has to live until the drop has been
    // delivered.
    QMimeData mime;
    mime.setData(kThumbnailsMimeType, "");
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(node.center(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events go to the viewport because a scroll area receives its drag and drop events there,
    // and the node's rectangle is used as a position in it. sendEvent delivers at once, so the
    // acceptance can be read on the next line.
    QCoreApplication::sendEvent(frame_->FolderTree->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(node.center()), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_->FolderTree->viewport(), &drop);
  }

  // Declared before form_, so the configuration and the folders are in place before SetUp builds
  // the window and outlive it on destruction.
  bwtest::ConfigFolder config_;
  bwtest::TempDir pictures_, data_;
  std::string album_, target_;
  std::unique_ptr<TMainForm> form_;
  TMultiFrame* frame_ = nullptr;
  static bwtest::TempDir* photos_;
};
bwtest::TempDir* MultiFrameTest::photos_ = nullptr;

TEST_F(MultiFrameTest, SelectionDecidesThePanelAndTheCaption) {
  // The single-image caption carries the pixel size, so it is read only after loading has ended.
  ASSERT_TRUE(WaitThumbnails());
  frame_->SetSelectedImage(1);
  EXPECT_EQ(form_->windowTitle(), "b.jpg (120 px X 90 px)");
  EXPECT_TRUE(frame_->ThumbOptionsPanel->isVisible());
  EXPECT_FALSE(frame_->MSelectPanel->isVisible());
  EXPECT_EQ(frame_->SelectedFiles(), std::vector<std::string>{Album("b.jpg")});

  // The order is mixed on purpose of the check: the selection is kept in the order it was made,
  // not sorted, so 3, 0, 2 yields d.jpg, a.jpg, c.jpg.
  Select({3, 0, 2});
  EXPECT_EQ(form_->windowTitle(), "3 images selected");
  EXPECT_EQ(frame_->SelectedThumbs, (std::vector<int>{3, 0, 2}));
  EXPECT_EQ(frame_->SelectedFiles(), (std::vector<std::string>{Album("d.jpg"), Album("a.jpg"), Album("c.jpg")}));
  EXPECT_TRUE(frame_->MSelectPanel->isVisible());
  EXPECT_FALSE(frame_->ThumbOptionsPanel->isVisible());

  Select({});
  EXPECT_EQ(form_->windowTitle(), kApplicationTitle) << "the caption follows the selection";
  QTest::mouseClick(frame_->SAllButton, Qt::LeftButton);
  EXPECT_EQ(form_->windowTitle(), "5 images selected");
}

// The caption and Export follow the selection, also when another folder takes it away;
// without a selection Export cannot be chosen rather than doing nothing.
TEST_F(MultiFrameTest, CaptionAndExportFollowTheSelection) {
  ASSERT_TRUE(WaitThumbnails());
  // The button and the menu entry are two separate objects; both must be enabled for Export to
  // count as offered.
  const auto export_offered = [&] { return frame_->ExportButton->isEnabled() && frame_->ExportImage1->isEnabled(); };
  EXPECT_FALSE(export_offered()) << "nothing selected yet";
  Select({0, 2, 4});
  EXPECT_EQ(form_->windowTitle(), "3 images selected");
  EXPECT_TRUE(export_offered());
  // Nothing deselects the thumbnails here: the change of folder alone must empty the selection,
  // reset the caption and disable Export. The target folder is empty, so no new thumbnail can take
  // the selection over.
  frame_->FolderTree->SetSelectedFolder(target_);
  ASSERT_EQ(frame_->FolderTree->SelectedFolder(), target_);
  EXPECT_TRUE(frame_->SelectedFiles().empty());
  EXPECT_EQ(form_->windowTitle(), kApplicationTitle);
  EXPECT_FALSE(export_offered());
  frame_->FolderTree->SetSelectedFolder(album_);
  Select({1});
  EXPECT_TRUE(export_offered());
  Select({});
  EXPECT_EQ(form_->windowTitle(), kApplicationTitle);
  EXPECT_FALSE(export_offered());
}

// A batch into the folder the browser shows: the grid lists the new files at the batch's
// end, and the caption no longer counts a selection that went with the old listing.
TEST_F(MultiFrameTest, ABatchIntoTheShownFolderListsItsNewFiles) {
  ASSERT_TRUE(WaitThumbnails());
  Select({0, 1, 2});
  ASSERT_EQ(form_->windowTitle(), "3 images selected");
  TOptions* o = TOptions::GetOptions();
  // With replacing off, the results are written to the save folder as new files. That folder is
  // the album itself and the format is PNG, so a.png and b.png appear beside their JPEGs and the
  // listing grows from five to seven.
  o->SetReplaceOriginalImages(false);
  o->SetConvertImages(true);
  o->SetSavingFormat(ifPNG);
  o->SetSaveImagesFolder(album_);
  TSaveEngine::GetSave()->SaveFiles({Album("a.jpg"), Album("b.jpg")}, "");
  // The engine stopping is not enough: the frame becomes idle only when it has handled the end of
  // the batch, and the checks on the listing below depend on that.
  ASSERT_TRUE(SpinUntil([&] { return !TSaveEngine::GetSave()->Running() && !frame_->IsBusy(); }));
  ASSERT_TRUE(fs::exists(Album("a.png")));
  ASSERT_TRUE(fs::exists(Album("b.png")));
  EXPECT_EQ(frame_->FolderTree->SelectedFolder(), album_);
  std::vector<std::string> listed;
  for (int i = 0; i < frame_->ImagesMView->ImageCount(); ++i) listed.push_back(frame_->ImagesMView->ImageFileName(i));
  // Sorted so that the comparison is about which files are listed and not about the order the grid
  // gives them.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{Album("a.jpg"), Album("a.png"), Album("b.jpg"), Album("b.png"),
                                              Album("c.jpg"), Album("d.jpg"), Album("e.jpg")}));
  EXPECT_EQ(form_->windowTitle(), kApplicationTitle);
}

TEST_F(MultiFrameTest, AFolderWithoutImagesShowsItsPicture) {
  // This wait has to come first: the picture must be seen hidden with a filled folder, or its
  // appearance for the empty one would prove nothing.
  EXPECT_TRUE(SpinUntil([&] { return !frame_->NoImages->isVisible(); })) << "hidden once a thumbnail is drawn";
  frame_->FolderTree->SetSelectedFolder(target_);
  EXPECT_EQ(frame_->ImagesMView->ImageCount(), 0);
  EXPECT_TRUE(SpinUntil([&] { return frame_->NoImages->isVisible(); }));
  EXPECT_TRUE(frame_->ThumbOptionsPanel->isVisible());
}

TEST_F(MultiFrameTest, HoverButtonsSitOnTheOneSelectedThumbnail) {
  TPxImageMView* grid = frame_->ImagesMView;
  frame_->SetSelectedImage(1);
  // A point ten pixels inside thumbnail 1, used again further down with another selection.
  const int x = grid->ImageX(1) + 10, y = grid->ImageY(1) + 10;
  frame_->TrackThumbButtons(x, y);
  ASSERT_TRUE(frame_->T_RLButton->isVisible());
  // The three buttons are 20 wide and start 26 apart, which leaves gaps of 6 and a row of 3 * 20 +
  // 12 = 72. Centred in a thumbnail of 200, the row starts at (200 - 72) / 2 = 64 from its left
  // edge, and at 200 - 19 - 8 = 173 from its top.
  EXPECT_EQ(frame_->T_RLButton->pos(), QPoint(grid->ImageX(1) + (200 - 3 * 20 - 12) / 2, grid->ImageY(1) + 200 - 19 - 8));
  EXPECT_EQ(frame_->T_RRButton->x(), frame_->T_RLButton->x() + 26);
  EXPECT_EQ(frame_->T_DButton->x(), frame_->T_RRButton->x() + 26);
  // A point outside the grid stands for the pointer leaving it, which hides the buttons.
  frame_->TrackThumbButtons(-5, -5);
  EXPECT_FALSE(frame_->T_RLButton->isVisible());
  // The pointer is over thumbnail 1 again and that thumbnail is selected, but as one of two, so
  // the buttons stay hidden.
  Select({0, 1});
  frame_->TrackThumbButtons(x, y);
  EXPECT_FALSE(frame_->T_DButton->isVisible());
}

// The expected values follow from a least border of 2 on either side of a thumbnail. For 1000 and
// 200, each column needs 204, so four fit; the remaining 1000 - 800 = 200 pixels are shared by
// eight borders, 25 each. Division rounds down: for 1110 and 100, ten columns leave 110 for twenty
// borders, which gives 5. There is at least one column, even at width 0.
TEST(ThumbnailGridLayout, SpreadsTheColumnsOverTheWidth) {
  const struct {
    int width, thumb, columns, border;
  } cases[] = {
      {204, 200, 1, 2},   // one column, the border at its least
      {200, 200, 1, 2},   // narrower than one thumbnail with its borders: still one column
      {150, 200, 1, 2},   {0, 200, 1, 2},
      {1000, 200, 4, 25},  // five thumbnails fit only without their borders
      {1100, 200, 5, 10}, {1110, 100, 10, 5}, {1180, 150, 7, 9}, {1153, 150, 7, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThumbnailGridLayout(c.width, c.thumb), (TGridLayout{c.columns, c.border})) << c.width << " " << c.thumb;
}

TEST_F(MultiFrameTest, ThumbnailSizesGoFrom100To500) {
  QStringList entries;
  for (int i = 0; i < frame_->ThumbSize->count(); ++i) entries << frame_->ThumbSize->itemText(i);
  EXPECT_EQ(entries, (QStringList{"100 px", "150 px", "200 px", "250 px", "300 px", "350 px", "400 px", "450 px", "500 px"}));
  // The starting size the steps below count from; the button positions in the hover test also rest
  // on 200.
  EXPECT_EQ(frame_->ImagesMView->ThumbWidth(), 200);
  QTest::mouseClick(frame_->ZPlus, Qt::LeftButton);
  EXPECT_EQ(frame_->ImagesMView->ThumbWidth(), 250);
  EXPECT_EQ(frame_->ImagesMView->ImageCount(), 5) << "the folder is listed again";
  // One click more than there are steps: 250 goes to 200, 150 and 100, and the fourth click must
  // stay at the smallest size.
  for (int i = 0; i < 4; ++i) QTest::mouseClick(frame_->ZMinus, Qt::LeftButton);
  EXPECT_EQ(frame_->ImagesMView->ThumbWidth(), 100);
  EXPECT_EQ(frame_->ImagesMView->ThumbHeight(), 100);
  // Computed from the viewport and not the window, as only the viewport's width is available to
  // the columns.
  const TGridLayout layout = ThumbnailGridLayout(frame_->ImagesMView->viewport()->width(), 100);
  EXPECT_EQ(frame_->ImagesMView->GridWidth(), layout.Columns);
  EXPECT_EQ(frame_->ImagesMView->HorizBorder(), layout.HorizBorder);
}

// At every size and at window widths around a column's break, the rightmost column ends
// inside the grid: it has no horizontal scroll bar to reach a cut one.
TEST_F(MultiFrameTest, TheRightmostColumnIsNeverCutOff) {
  TPxImageMView* grid = frame_->ImagesMView;
  // The widths lie close together so that rounding leftovers differ from one to the next; every
  // one is tried with every entry of the size box.
  for (int window_width : {1000, 1003, 1017, 1160}) {
    form_->resize(window_width, 700);
    for (int size = 0; size < frame_->ThumbSize->count(); ++size) {
      frame_->ThumbSize->setCurrentIndex(size);
      // Lets the pending resize and layout events arrive, so that the positions and the viewport
      // width below belong to the same state.
      QCoreApplication::processEvents();
      const int columns = grid->GridWidth();
      // The right border belongs to the column too. Four columns of 200 with a border of 25 take 4
      // * 250 = 1000 pixels, which fills a viewport of 1000 exactly, hence the comparison allows
      // equality.
      const int right = grid->ImageX(columns - 1) + grid->ThumbWidth() + grid->HorizBorder();
      EXPECT_LE(right, grid->viewport()->width()) << window_width << " " << grid->ThumbWidth() << " px";
    }
  }
}

// A size change lists the folder anew and keeps the same thumbnails selected, framed and
// counted in the caption.
TEST_F(MultiFrameTest, ASizeChangeKeepsTheSelection) {
  Select({1, 3});
  // A copy, since the size change lists the folder again and the frame's own list is what gets
  // compared with it.
  const std::vector<std::string> files = frame_->SelectedFilesList;
  QTest::mouseClick(frame_->ZPlus, Qt::LeftButton);
  ASSERT_EQ(frame_->ImagesMView->ThumbWidth(), 250);
  EXPECT_EQ(frame_->ImagesMView->MultiSelectedImages(), (std::vector<int>{1, 3}));
  EXPECT_EQ(frame_->SelectedFilesList, files);
  EXPECT_EQ(form_->windowTitle(), "2 images selected");
  EXPECT_TRUE(frame_->MSelectPanel->isVisible());
}

// The caption no longer names a file that was moved away or deleted.
TEST_F(MultiFrameTest, TheCaptionForgetsAFileThatWentAway) {
  // Switches the delete question off, so the second case runs without a hook for it.
  TOptions::GetOptions()->SetDeleteConfirmed(true);
  // The cases build on each other: the first moves a.jpg away, so thumbnail 0 of the second is
  // b.jpg. This is why the name is read from the selection and not written into the table.
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"moved", [&] { frame_->MoveSelectedFiles(target_ + "/"); }},
      {"deleted", [&] { frame_->RunImageAction(iaDelete, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Select({0});
    // Taken before the action runs, because afterwards the file has left the selection.
    const QString name = QString::fromStdString(fs::path(frame_->SelectedFilesList[0]).filename().string());
    ASSERT_TRUE(form_->windowTitle().startsWith(name)) << form_->windowTitle().toStdString();
    c.run();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(fs::exists(Album(name.toStdString().c_str())));
    EXPECT_EQ(form_->windowTitle(), kApplicationTitle);
  }
}

// A right-click on a thumbnail outside the selection selects it before its menu opens.
TEST_F(MultiFrameTest, ARightClickSelectsTheThumbnailUnderThePointerFirst) {
  Select({0, 1});
  // The order matters, since the selection carries over between the rounds. Thumbnail 1 lies
  // inside {0, 1} and leaves it alone; thumbnail 3 then lies outside and replaces it. The other
  // way round, 1 would be outside {3}.
  for (const int thumb : {1, 3}) {
    SCOPED_TRACE(thumb);
    TPxImageMView* grid = frame_->ImagesMView;
    const QPoint middle(grid->ImageX(thumb) + grid->ThumbWidth() / 2, grid->ImageY(thumb) + grid->ThumbHeight() / 2);
    // Guards the computed point: if it missed the thumbnail, the checks on the menu would fail for
    // the wrong reason.
    ASSERT_EQ(grid->ImageAtPos(middle.x(), middle.y()), thumb);
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, middle);
    EXPECT_EQ(frame_->MultiPopupMenuTag, thumb);
    EXPECT_TRUE(frame_->MultiPopupMenu->isVisible());
    // Closed in each round, so that finding it visible in the next one shows that the new click
    // opened it.
    frame_->MultiPopupMenu->close();
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, middle);
    // Inside the selection the selection stays; outside it, the thumbnail becomes it.
    EXPECT_EQ(frame_->SelectedThumbs, thumb == 1 ? (std::vector<int>{0, 1}) : (std::vector<int>{3}));
  }
}

TEST_F(MultiFrameTest, FolderCommandsCreateRenameAndDelete) {
  QString caption, prompt;
  bool accept = true;
  QString typed;
  // Stands in for the input dialog. It records what was asked and returns the user's decision; on
  // a cancel the answer keeps the text it came in with. The hooks refer to locals of this test, so
  // they may be called only while its body runs.
  frame_->AskText = [&](const QString& c, const QString& p, QString& answer) {
    caption = c;
    prompt = p;
    if (accept) answer = typed;
    return accept;
  };
  // Errors are collected over the whole test: the counts and the last entry checked further down
  // include the failed creation.
  std::vector<QString> errors;
  frame_->ShowError = [&](const QString& text) { errors.push_back(text); };

  typed = "Trip";
  frame_->CreateFolderButtonClick();
  EXPECT_EQ(caption, "Input folder name");
  EXPECT_EQ(prompt, "Create new folder");
  EXPECT_TRUE(fs::is_directory(Album("Trip")));
  accept = false;
  frame_->CreateFolderButtonClick();
  EXPECT_FALSE(fs::exists(Album("New folder"))) << "a cancelled question creates nothing";
  accept = true;
  typed = "a.jpg";  // a file holds the name
  frame_->CreateFolderButtonClick();
  EXPECT_EQ(errors, std::vector<QString>{"Cant create folder with such name!"});

  // Renaming and deleting act on the folder selected in the tree, while a new folder is created
  // inside it.
  frame_->FolderTree->SetSelectedFolder(Album("Trip"));
  typed = "Journey";
  frame_->RenameButtonClick();
  EXPECT_EQ(prompt, "Enter new name for directory Trip");
  EXPECT_TRUE(fs::is_directory(Album("Journey")));
  EXPECT_FALSE(fs::exists(Album("Trip")));
  EXPECT_EQ(frame_->FolderTree->SelectedFolder(), Album("Journey"));
  // A name with a question mark and the unchanged name are both passed over: the folder stays and
  // no message is added, so the error count is still 1 after the loop.
  for (const char* name : {"Jour?ney", "Journey"}) {
    typed = name;
    frame_->RenameButtonClick();
    EXPECT_TRUE(fs::is_directory(Album("Journey"))) << name;
  }
  EXPECT_EQ(errors.size(), 1u);
  // An existing folder holds the new name. The rename must report that and leave both folders as
  // they are.
  fs::create_directories(Album("Taken"));
  typed = "Taken";
  frame_->RenameButtonClick();
  EXPECT_EQ(errors.back(), "Cant rename folder with such name!");
  EXPECT_TRUE(fs::is_directory(Album("Journey")));

  QString question;
  frame_->AskConfirmation = [&](const QString& text) {
    question = text;
    return true;
  };
  frame_->FolderTree->SetSelectedFolder(Album("Journey"));
  frame_->DeleteDirectoryButtonClick();
  EXPECT_EQ(question, R"(Move the folder "Journey" with 0 files in it to the trash?)");
  EXPECT_FALSE(fs::exists(Album("Journey")));
  // The data folder set in SetUp holds the trash, so the deleted folder can be found there under
  // its own name.
  EXPECT_TRUE(fs::is_directory(data_.path() / "Trash/files/Journey"));
}

TEST_F(MultiFrameTest, DroppingOnAFolderMovesTheFilesAndAFailedMoveKeepsItsThumbnail) {
  // Of the two files dropped, a.jpg can move and b.jpg cannot, so one move shows both outcomes.
  fs::copy_file(Album("b.jpg"), Target("b.jpg"));  // b's name is taken at the destination
  Select({0, 1});
  ASSERT_NO_FATAL_FAILURE(DropOnTree(target_));
  // The checks up to the wait look at the move while it runs: the test turns no event loop between
  // the drop and them.
  EXPECT_TRUE(frame_->IsBusy());
  EXPECT_TRUE(frame_->LockedInterface());
  EXPECT_TRUE(frame_->ProgressPanel->isVisible());
  EXPECT_EQ(frame_->ProgressGauge->format(), "Moving files %p%");
  EXPECT_EQ(frame_->ImagesMView->ImageCount(), 5) << "no thumbnail goes before its file has moved";
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(frame_->LockedInterface());
  EXPECT_TRUE(fs::exists(Target("a.jpg")));
  EXPECT_FALSE(fs::exists(Album("a.jpg")));
  EXPECT_TRUE(fs::exists(Album("b.jpg")));
  // Only the moved file's thumbnail is gone, so b.jpg has slid from index 1 to 0.
  ASSERT_EQ(frame_->ImagesMView->ImageCount(), 4);
  EXPECT_EQ(frame_->ImagesMView->ImageFileName(0), Album("b.jpg"));
  EXPECT_TRUE(frame_->ThumbOptionsPanel->isVisible());
}

TEST_F(MultiFrameTest, DeletingAsksUntilTheUserSaysNotTo) {
  int asked = 0;
  bool answer = false;
  // The box not to ask again is ticked in both answers. Together with a refusal it must not be
  // stored; together with a consent it must, which the third delete shows by not asking.
  frame_->AskDeleteConfirmation = [&](const QString& text, bool& dont_show_again) {
    ++asked;
    EXPECT_EQ(text, R"(Move "e.jpg" to the trash?)");
    dont_show_again = true;
    return answer;
  };
  Select({4});
  frame_->RunImageAction(iaDelete, false);
  EXPECT_FALSE(frame_->IsBusy());
  EXPECT_TRUE(fs::exists(Album("e.jpg")));
  EXPECT_FALSE(TOptions::GetOptions()->DeleteConfirmed()) << "a cancelled question keeps asking";

  answer = true;
  frame_->RunImageAction(iaDelete, false);
  EXPECT_EQ(frame_->ProgressGauge->format(), "Deleting images %p%");
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(fs::exists(Album("e.jpg")));
  EXPECT_EQ(frame_->ImagesMView->ImageCount(), 4);
  // Thumbnail 0 is a.jpg, so a question here would also fail the text comparison in the hook,
  // which expects e.jpg.
  Select({0});
  frame_->RunImageAction(iaDelete, false);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(frame_->ImagesMView->ImageCount(), 3);
}

// A file deleted with the Delete key and a folder deleted with its button go to the trash,
// the questions naming them; where no trash can be had they go for good, the question saying
// so even when the user asked not to be asked again.
TEST_F(MultiFrameTest, DeletesGoToTheTrashAndForGoodOnlyWhereThereIsNone) {
  const struct {
    const char* what;
    bool trash;
    const char* file;
    const char* file_question;
    const char* folder_question;
  } cases[] = {
      {"with a trash", true, "e.jpg", R"(Move "e.jpg" to the trash?)",
       R"(Move the folder "Trip" with 3 files in it to the trash?)"},
      {"without a trash", false, "d.jpg", R"("d.jpg" cannot go to the trash here. Delete it for good?)",
       R"(The folder "Trip" with 3 files in it cannot go to the trash here. Delete it for good?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bwtest::TempDir home;
    bwtest::WriteFileText((home.path() / "blocker").string(), "a file where the data folder would be");
    // In the second case the path leads through a regular file, so no folder can be created there
    // and no trash can be set up.
    const fs::path data = c.trash ? home.path() / "share" : home.path() / "blocker" / "share";
    bwtest::ScopedEnvironment home_env("HOME", home.path().string());
    bwtest::ScopedEnvironment data_env("XDG_DATA_HOME", data.string());
    // The setting works against the expectation in both cases. With a trash the question is
    // allowed and appears; without one the user has opted out of it, and the question about a
    // final delete must come all the same.
    TOptions::GetOptions()->SetDeleteConfirmed(!c.trash);
    std::vector<QString> questions;
    // push_back returns nothing, so the comma passes true on as the user's consent.
    frame_->AskDeleteConfirmation = [&](const QString& text, bool&) { return questions.push_back(text), true; };
    frame_->AskConfirmation = [&](const QString& text) { return questions.push_back(text), true; };

    frame_->FolderTree->SetSelectedFolder(album_);
    const int count = frame_->ImagesMView->ImageCount();
    // Found by name, since the first round has already taken a file out of the album and indices
    // from the start of the test need not hold.
    int thumb = -1;
    for (int i = 0; i < count; ++i)
      if (frame_->ImagesMView->ImageFileName(i) == Album(c.file)) thumb = i;
    ASSERT_GE(thumb, 0);
    Select({thumb});
    frame_->ImagesMView->setFocus();
    ASSERT_TRUE(SpinUntil([&] { return frame_->ImagesMView->hasFocus(); }));
    QTest::keyClick(frame_->ImagesMView, Qt::Key_Delete);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(questions, std::vector<QString>{c.file_question});
    EXPECT_FALSE(fs::exists(Album(c.file)));
    // Compared with the flag, so one line checks both cases: the file lies in the trash, or it
    // does not. The same goes for its .trashinfo file, which the desktop trash keeps for each
    // entry.
    EXPECT_EQ(fs::exists(data / "Trash/files" / c.file), c.trash);
    EXPECT_EQ(fs::exists(data / "Trash/info" / (std::string(c.file) + ".trashinfo")), c.trash);
    EXPECT_EQ(frame_->ImagesMView->ImageCount(), count - 1);

    questions.clear();
    // Two files directly in the folder and one in its subfolder make the 3 in the question, so the
    // count has to go down into subfolders.
    fs::create_directories(Album("Trip/day"));
    for (const char* name : {"Trip/a.jpg", "Trip/b.png", "Trip/day/c.tif"}) bwtest::WriteFileText(Album(name), "x");
    frame_->FolderTree->SetSelectedFolder(Album("Trip"));
    ASSERT_EQ(frame_->FolderTree->SelectedFolder(), Album("Trip"));
    frame_->DeleteDirectoryButtonClick();
    EXPECT_EQ(questions, std::vector<QString>{c.folder_question});
    EXPECT_FALSE(fs::exists(Album("Trip")));
    EXPECT_EQ(fs::exists(data / "Trash/files/Trip/day/c.tif"), c.trash);
  }
}

TEST_F(MultiFrameTest, RotatingTheWholeFolderAsksFirst) {
  std::vector<QString> questions;
  frame_->AskConfirmation = [&](const QString& text) {
    questions.push_back(text);
    return false;
  };
  // Everything selected counts as the whole folder. Both turns ask, the hook refuses both, and
  // nothing may start.
  QTest::mouseClick(frame_->SAllButton, Qt::LeftButton);
  frame_->MRotateRClick();
  frame_->MRotateLClick();
  EXPECT_EQ(questions, std::vector<QString>(2, "Are you sure to rotate images in folder?"));
  EXPECT_FALSE(frame_->IsBusy());
  // Two of the five files are no whole folder, so this turn starts without a third question.
  Select({0, 1});
  frame_->MRotateLClick();
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(frame_->ProgressGauge->format(), "Rotating images %p%");
  ASSERT_TRUE(WaitIdle());
  // The selection survives the turn, so the user can turn the same images again.
  EXPECT_EQ(frame_->SelectedThumbs, (std::vector<int>{0, 1}));
}

// In a window of the default size, the card import's count of the search and the copy's
// gauge that follows stand beside their Cancel button, not under it, and their text is whole:
// for the copy, the file's name without the card's folders before it.
TEST_F(MultiFrameTest, TheCardImportsProgressTextIsWholeBesideItsCancelButton) {
  form_->resize(1024, 619);
  QCoreApplication::processEvents();
  frame_->ShowProgressPanel("Searching", ptFlashCopy);
  // Below 100 the card import is still searching, and the label shows the number of files found
  // instead of a percentage.
  frame_->SearchedFiles = 240;
  frame_->Progress = 40;
  frame_->UpdateImportSDProgress();
  // The label and the gauge get their final geometry only when the layout has run, so events are
  // processed before measuring.
  QCoreApplication::processEvents();
  const QLabel* count = frame_->AProgressLabel;
  EXPECT_EQ(count->text(), "240 images found");
  EXPECT_FALSE(count->geometry().intersects(frame_->CancelProgressButton->geometry()))
      << "count right edge " << count->geometry().right() << ", Cancel from " << frame_->CancelProgressButton->x();
  EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()));
  // A full path as a card gives it; only the last part, IMG_0023.JPG, may reach the gauge.
  frame_->DeviceFile.Set("/run/media/photographer/EOS_DIGITAL/DCIM/100CANON/IMG_0023.JPG");
  // The copy takes the range from 100 to 200, so 157 is shown as 57 percent. The value 100 is
  // passed first, as the step that changes from the searching display to the gauge.
  frame_->Progress = 100;
  frame_->UpdateImportSDProgress();
  frame_->Progress = 157;
  frame_->UpdateImportSDProgress();
  QCoreApplication::processEvents();
  const QProgressBar* gauge = frame_->ProgressGauge;
  EXPECT_EQ(gauge->text().toStdString(), "Copying files (IMG_0023.JPG) 57%");
  EXPECT_FALSE(gauge->geometry().intersects(frame_->CancelProgressButton->geometry()))
      << "gauge right edge " << gauge->geometry().right() << ", Cancel from " << frame_->CancelProgressButton->x();
  EXPECT_TRUE(frame_->ProgressPanel->rect().contains(gauge->geometry()));
  EXPECT_TRUE(frame_->ProgressPanel->rect().contains(frame_->CancelProgressButton->geometry()));
  // Measures the text with its final percentage and asks for 8 pixels to spare, so that it is not
  // cut at the gauge's edges.
  EXPECT_LE(gauge->fontMetrics().horizontalAdvance(gauge->text()), gauge->contentsRect().width() - 8);
  EXPECT_TRUE(frame_->ImagePanel->rect().contains(frame_->ProgressPanel->geometry()));
  // A value above 200 ends the import, so the frame is no longer busy when the window is
  // destroyed.
  frame_->Progress = 201;
  frame_->UpdateImportSDProgress();
}

// A turn that leaves files as they were tells the user which and why, in one message at the
// end, and the files that could be turned are turned.
TEST_F(MultiFrameTest, AFailedTurnTellsTheUserWhichFilesAndWhy) {
  std::vector<QString> errors;
  frame_->ShowError = [&](const QString& text) { errors.push_back(text); };
  const std::string pages = Album("pages.tif");
  // Two one-colour images written to one TIFF become its two pages.
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 40x30 xc:red xc:blue " + Quote(pages)).exit_code, 0);
  // The photo in the subfolder does not count in the album's listing, which therefore waits for 5
  // + 1 = 6 images below.
  fs::create_directories(Album("locked"));
  const std::string locked = Album("locked/photo.jpg");
  fs::copy_file(Album("a.jpg"), locked);
  // The bytes are kept from before the turns, because an untouched file is proved by its content
  // and not by its presence.
  const auto pages_bytes = bwtest::ReadFileBytes(pages), locked_bytes = bwtest::ReadFileBytes(locked);
  const auto bytes_of_b = bwtest::ReadFileBytes(Album("b.jpg"));

  // A two-page TIFF beside a photo that turns.
  frame_->FolderTreeChange();
  ASSERT_TRUE(SpinUntil([&] { return frame_->ImagesMView->ImageCount() == 6; }));
  std::vector<int> thumbs;
  // The two thumbnails are looked up by file name, so the test does not depend on where the grid
  // sorts pages.tif.
  for (int i = 0; i < frame_->ImagesMView->ImageCount(); ++i)
    if (frame_->ImagesMView->ImageFileName(i) == pages || frame_->ImagesMView->ImageFileName(i) == Album("b.jpg"))
      thumbs.push_back(i);
  ASSERT_EQ(thumbs.size(), 2u);
  Select({thumbs[0], thumbs[1]});
  frame_->RunImageAction(iaRotateRight, false);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(errors, std::vector<QString>{QString::fromStdString(
                        "Some images could not be rotated:\n" + pages +
                        ": It holds 2 pages, and a turn would keep only the first.")});
  EXPECT_EQ(bwtest::ReadFileBytes(pages), pages_bytes);
  EXPECT_NE(bwtest::ReadFileBytes(Album("b.jpg")), bytes_of_b) << "the other file is turned";

  // A photo in a folder that may not be written to.
  errors.clear();
  frame_->FolderTree->SetSelectedFolder(Album("locked"));
  ASSERT_TRUE(SpinUntil([&] { return frame_->ImagesMView->ImageCount() == 1; }));
  Select({0});
  {
    // Root passes over the permission bits taken away on the next line, and the refusal tested
    // here depends on their being enforced.
    const bwtest::FilePermissionsApply as_any_user;
    // Reading and entering stay allowed, so the photo can be loaded; without the write bit no file
    // can be created in the folder.
    fs::permissions(Album("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    frame_->RunImageAction(iaRotateLeft, false);
    // The result is kept and asserted only after the permissions are back. An assertion that left
    // the test earlier would leave a locked folder that the cleanup cannot empty.
    const bool idle = WaitIdle();
    fs::permissions(Album("locked"), fs::perms::owner_all);
    ASSERT_TRUE(idle);
  }
  EXPECT_EQ(errors, std::vector<QString>{QString::fromStdString("Some images could not be rotated:\n" + locked +
                                                                ": Cannot create file \"" + locked +
                                                                "\". Permission denied")});
  EXPECT_EQ(bwtest::ReadFileBytes(locked), locked_bytes);
  // The photo is the only entry, so the failed turn has left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Album("locked")), fs::directory_iterator()), 1);
  EXPECT_FALSE(frame_->LockedInterface());
}

// Sets the progress values by hand and calls the update methods the way a running operation would,
// with no real work behind them. Each kind reads the same Progress field by its own scale, and
// each part has to end its operation before the next one begins.
TEST_F(MultiFrameTest, TheProgressPanelOfEachKindOfOperation) {
  frame_->ShowProgressPanel("Searching", ptFlashCopy);
  EXPECT_FALSE(frame_->ProgressGauge->isVisible());
  EXPECT_TRUE(frame_->AProgress->isVisible());
  EXPECT_EQ(frame_->AProgressLabel->text(), "Searching files");
  EXPECT_TRUE(frame_->LockedInterface());
  EXPECT_FALSE(frame_->FolderPanel->isEnabled());

  frame_->SearchedFiles = 7;
  frame_->Progress = 40;
  frame_->UpdateImportSDProgress();
  EXPECT_EQ(frame_->AProgressLabel->text(), "7 images found");
  // Before the first file is named the gauge shows no empty brackets.
  frame_->DeviceFile.Set("");
  // At 100 the card import changes from searching to copying: the gauge takes the place of the
  // moving bar.
  frame_->Progress = 100;
  frame_->UpdateImportSDProgress();
  EXPECT_TRUE(frame_->ProgressGauge->isVisible());
  EXPECT_FALSE(frame_->AProgress->isVisible());
  EXPECT_EQ(frame_->ProgressGauge->format(), "Copying files %p%");
  frame_->DeviceFile.Set("IMG_0001.JPG");
  frame_->UpdateImportSDProgress();
  EXPECT_EQ(frame_->ProgressGauge->format(), "Copying files (IMG_0001.JPG) %p%");
  frame_->Progress = 160;
  frame_->UpdateImportSDProgress();
  EXPECT_EQ(frame_->ProgressGauge->value(), 60);
  EXPECT_TRUE(frame_->IsBusy());
  // The copy phase shows 160 as 60; only a value past its end, here 201, finishes the import and
  // unlocks the frame.
  frame_->Progress = 201;
  frame_->UpdateImportSDProgress();
  EXPECT_FALSE(frame_->IsBusy());
  EXPECT_FALSE(frame_->LockedInterface());
  EXPECT_FALSE(frame_->ProgressPanel->isVisible());

  frame_->ShowProgressPanel("Importing", ptCameraCopy);
  EXPECT_EQ(frame_->ProgressGauge->format(), "Downloading files %p%");
  EXPECT_FALSE(frame_->AProgress->isVisible());
  // The camera import has no search phase. Up to 100 it downloads, showing the value as it is, and
  // from 100 on it deletes from the camera, so 130 is shown as 30. The file name is still the one
  // set in the card import above.
  frame_->Progress = 40;
  frame_->UpdateImportProgress();
  EXPECT_EQ(frame_->ProgressGauge->format(), "Downloading files (IMG_0001.JPG) %p%");
  EXPECT_EQ(frame_->ProgressGauge->value(), 40);
  frame_->Progress = 100;
  frame_->UpdateImportProgress();
  EXPECT_EQ(frame_->ProgressGauge->format(), "Deleting files from camera %p%");
  frame_->Progress = 130;
  frame_->UpdateImportProgress();
  EXPECT_EQ(frame_->ProgressGauge->value(), 30);
  // A cancel ends the operation at whatever value it stands, here 130. The flag is cleared
  // afterwards so that it does not reach the operations that follow.
  frame_->CancelAction = true;
  frame_->UpdateImportProgress();
  EXPECT_FALSE(frame_->IsBusy());
  frame_->CancelAction = false;

  // With replacing off the results go to a separate folder, and the tree moves to that folder when
  // the saving ends.
  TOptions::GetOptions()->SetReplaceOriginalImages(false);
  TOptions::GetOptions()->SetSaveImagesFolder(target_);
  frame_->ShowProgressPanel("Saving images", ptSaveFiles);
  EXPECT_EQ(frame_->ProgressGauge->format(), "Saving images %p%");
  frame_->Progress = 60;
  frame_->UpdateSaveProgress();
  EXPECT_TRUE(frame_->IsBusy());
  // For saving, 100 is already the end, unlike for the imports above and the move below.
  frame_->Progress = 100;
  frame_->UpdateSaveProgress();
  EXPECT_FALSE(frame_->IsBusy());
  EXPECT_EQ(frame_->FolderTree->SelectedFolder(), target_) << "the save folder is shown";

  // A move reports 100 before its last file when rounding says so: only the end finishes.
  frame_->ShowProgressPanel("Moving files", ptMove);
  frame_->Progress = 100;
  frame_->UpdateProgress(false);
  EXPECT_TRUE(frame_->IsBusy());
  frame_->UpdateProgress(true);
  EXPECT_FALSE(frame_->IsBusy());
}

// A batch from the browser that leaves a file as it was says why once it has ended: a
// two-page TIFF whose page cannot be written back, saved over itself.
TEST_F(MultiFrameTest, ASaveThatLeavesAFileWholeSaysWhy) {
  const std::string file = Target("motorola.tiff");
  // The tiff:endian define writes the file in big-endian byte order, and the two gradients become
  // its two pages.
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) +
                        " -size 40x30 gradient:red-blue -size 40x30 gradient:green-yellow -define tiff:endian=msb " +
                        Quote(file))
                .exit_code,
            0);
  const std::vector<uint8_t> before = bwtest::ReadFileBytes(file);
  std::vector<QString> errors;
  frame_->ShowError = [&](const QString& text) { errors.push_back(text); };
  // Replacing makes the source its own destination, so a save that went wrong would change the
  // very bytes compared below.
  TOptions::GetOptions()->SetReplaceOriginalImages(true);
  TSaveEngine::GetSave()->SaveFiles({file}, "");
  ASSERT_TRUE(SpinUntil([&] { return !TSaveEngine::GetSave()->Running() && !frame_->IsBusy(); }));
  EXPECT_EQ(bwtest::ReadFileBytes(file), before);
  ASSERT_EQ(errors.size(), 1u);
  // Looks for the reason inside the message, so the words around it may change without breaking
  // the test.
  EXPECT_TRUE(errors[0].contains(QString::fromStdString(file) + ": \"" + QString::fromStdString(file) +
                                 "\" holds 2 pages; it was left as it was"))
      << errors[0].toStdString();
}

TEST_F(MultiFrameTest, KeysOfTheGridSelectAllOpenAndDelete) {
  frame_->ImagesMView->setFocus();
  ASSERT_TRUE(SpinUntil([&] { return frame_->ImagesMView->hasFocus(); }));
  QTest::keyClick(frame_->ImagesMView, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form_->windowTitle(), "5 images selected");
  // Home reduces the full selection to the first thumbnail, which gives the Shift key below a
  // known place to extend from.
  QTest::keyClick(frame_->ImagesMView, Qt::Key_Home);
  EXPECT_EQ(frame_->SelectedThumbs, std::vector<int>{0});
  QTest::keyClick(frame_->ImagesMView, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(frame_->SelectedThumbs, (std::vector<int>{0, 1}));

  bool asked = false;
  // The comma notes the question and then returns false. The refusal keeps both files and their
  // selection, which the Return key needs next.
  frame_->AskDeleteConfirmation = [&](const QString&, bool&) { return asked = true, false; };
  QTest::keyClick(frame_->ImagesMView, Qt::Key_Delete);
  EXPECT_TRUE(asked);
  QTest::keyClick(frame_->ImagesMView, Qt::Key_Return);
  EXPECT_TRUE(form_->SingleFrame->isVisible()) << "two selected open the viewer on the selection";
}

TEST_F(MultiFrameTest, TheContextMenuAndOpeningTheSelection) {
  QStringList items;
  // Separators are written as a dash, so one list comparison covers the entries, their order and
  // their grouping.
  for (QAction* action : frame_->MultiPopupMenu->actions()) items << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(items, (QStringList{"Set as wallpaper", "-", "Edit", "-", "Export image"}));

  frame_->SetSelectedImage(2);
  frame_->OpenSelection();
  EXPECT_TRUE(form_->SingleFrame->isVisible());
  EXPECT_EQ(form_->SingleFrame->ImageIndex(), 2);
  // Leads back from the viewer that the opening brought up, so the browser must be visible again.
  frame_->ShowFrame();
  EXPECT_TRUE(frame_->isVisible());
}

}  // namespace
