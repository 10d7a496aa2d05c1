// Card imports: the search of the card's picture folder, the copy with its progress, names
// that two folders share, deletion of what arrived only, and cancel.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/import/import_fixture.h"

namespace fs = std::filesystem;

namespace {

// The world of the card tests: ten photos in two folders, plus a video and a text file that an
// import must leave alone, twelve files in all. Each test disturbs the target folder or steers the
// answers and the cancel flag, runs the import to its end, and then compares what lies in the
// target with what is left on the card.
class CardImport : public bwtest::ImportWorld {
 protected:
  void SetUp() override {
    // Five photos lie in each folder, and IMG_0001.JPG occurs in both, which forces the import to
    // find a second name for one of them.
    card_ = Card("EOS_DIGITAL");
    // The picture folder and the extensions in the letter case cameras happen to use.
    const std::vector<std::string> photos = {
        "Dcim/100ABCDE/IMG_0001.JPG", "Dcim/100ABCDE/IMG_0002.jpg", "Dcim/100ABCDE/IMG_0003.Jpg",
        "Dcim/100ABCDE/IMG_0004.JPG", "Dcim/100ABCDE/IMG_0005.JPG", "Dcim/101ABCDE/IMG_0001.JPG",
        "Dcim/101ABCDE/IMG_0006.JPG", "Dcim/101ABCDE/IMG_0007.JPG", "Dcim/101ABCDE/IMG_0008.PNG",
        "Dcim/101ABCDE/IMG_0009.TIF"};
    for (size_t i = 0; i < photos.size(); ++i) {
      fs::create_directories((card_ / photos[i]).parent_path());
      // Length and seed differ from photo to photo, so that a mix-up shows: the first IMG_0001.JPG
      // is made with 60000 and 1, the second with 65000 and 6.
      bwtest::WriteFileBytes((card_ / photos[i]).string(), bwtest::PhotoBytes(60000 + 1000 * i, unsigned(i + 1)));
      // Kept in memory because a successful import deletes the files on the card, leaving nothing
      // there to compare with.
      originals_[photos[i]] = bwtest::ReadFileBytes((card_ / photos[i]).string());
    }
    bwtest::WriteFileBytes((card_ / "Dcim/101ABCDE/MVI_0010.AVI").string(), bwtest::PhotoBytes(5000, 77));
    bwtest::WriteFileText((card_ / "notes.txt").string(), "not in the picture folder");
    import_->UpdateDevicesList();
    SelectDevice("EOS_DIGITAL");
    import_->SetD_DownloadPath(target_.path().string());
    import_->SetD_CreateSubfolder(true);
    import_->SetD_SubfolderName("Holiday");
    import_->SetD_DeleteAfterImport(true);
  }
  fs::path Target() const { return target_.path() / "Holiday"; }

  fs::path card_;
  std::map<std::string, std::vector<uint8_t>> originals_;
};

TEST_F(CardImport, EveryPhotoArrivesTheSharedNameTwiceAndTheCardIsEmptiedOfThem) {
  import_->StartImport();
  WaitForImport();

  ASSERT_EQ(panels_.size(), 1u);
  EXPECT_EQ(panels_[0], std::make_pair(std::string("Searching files"), ptFlashCopy));
  // Ten and not twelve: neither the video nor the text file counts as found.
  EXPECT_EQ(searched_, 10);
  // The search reports its count per folder, then 100; the copy 100 + the share of files
  // done after each; 201 at the end.
  EXPECT_EQ(progress_seen_, std::vector<Integer>({0, 0, 100, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 201}));
  // The renamed file comes first because a space sorts before a full stop.
  EXPECT_EQ(bwtest::FilesBelow(Target()),
            std::vector<std::string>({"IMG_0001 (2).JPG", "IMG_0001.JPG", "IMG_0002.jpg", "IMG_0003.Jpg",
                                      "IMG_0004.JPG", "IMG_0005.JPG", "IMG_0006.JPG", "IMG_0007.JPG",
                                      "IMG_0008.PNG", "IMG_0009.TIF"}));
  // The folder searched first keeps the plain name; the photo from 101ABCDE gets the number.
  // Comparing the bytes shows that neither overwrote the other.
  EXPECT_EQ(bwtest::ReadFileBytes((Target() / "IMG_0001.JPG").string()), originals_["Dcim/100ABCDE/IMG_0001.JPG"]);
  EXPECT_EQ(bwtest::ReadFileBytes((Target() / "IMG_0001 (2).JPG").string()), originals_["Dcim/101ABCDE/IMG_0001.JPG"]);
  EXPECT_EQ(bwtest::ReadFileBytes((Target() / "IMG_0009.TIF").string()), originals_["Dcim/101ABCDE/IMG_0009.TIF"]);
  // No question: the second IMG_0001.JPG never meets a file from before this import.
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(bwtest::FilesBelow(card_), std::vector<std::string>({"Dcim/101ABCDE/MVI_0010.AVI", "notes.txt"}));
  // The last file named to the user is the last photo of the second folder, not the video that
  // follows it.
  EXPECT_EQ(device_file_.Get(), (card_ / "Dcim/101ABCDE/IMG_0009.TIF").string());
}

TEST_F(CardImport, APhotoThatCannotBeWrittenStaysOnTheCardAndIsNamed) {
  // A folder already holds one photo's name: that copy fails after the user agrees.
  fs::create_directories(Target() / "IMG_0004.JPG");
  import_->StartImport();
  WaitForImport();
  // The folder in the way counts as an existing name, so the user is asked before the copy is
  // tried and fails.
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_EQ(bwtest::FilesBelow(card_),
            std::vector<std::string>({"Dcim/100ABCDE/IMG_0004.JPG", "Dcim/101ABCDE/MVI_0010.AVI", "notes.txt"}));
  // Ten photos less the failed one; the folder named IMG_0004.JPG is not itself counted as a file.
  EXPECT_EQ(bwtest::FilesBelow(Target()).size(), 9u);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("IMG_0004.JPG"), std::string::npos) << messages_[0];
}

TEST_F(CardImport, DeclinedOverwritesKeepTheUsersFileAndThePhotoOnTheCard) {
  fs::create_directories(Target());
  bwtest::WriteFileText((Target() / "IMG_0002.jpg").string(), "mine");
  bwtest::WriteFileText((Target() / "IMG_0005.JPG").string(), "mine too");
  answer_ok_ = false;
  answer_dont_show_again_ = true;
  import_->StartImport();
  WaitForImport();
  // Asked once; the ticked box answers the second existing file the same way.
  EXPECT_EQ(questions_, std::vector<std::string>({"File IMG_0002.jpg already exists. Do you want to overwrite it?"}));
  // The lengths of "mine" and "mine too": both files of the user are untouched, also the one for
  // which no question was shown.
  EXPECT_EQ(bwtest::ReadFileBytes((Target() / "IMG_0002.jpg").string()).size(), 4u);
  EXPECT_EQ(bwtest::ReadFileBytes((Target() / "IMG_0005.JPG").string()).size(), 8u);
  // Deletion is switched on, yet the two declined photos remain, since they never arrived; the
  // other eight are gone.
  EXPECT_EQ(bwtest::FilesBelow(card_),
            std::vector<std::string>({"Dcim/100ABCDE/IMG_0002.jpg", "Dcim/100ABCDE/IMG_0005.JPG",
                                      "Dcim/101ABCDE/MVI_0010.AVI", "notes.txt"}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(CardImport, CancelInTheMiddleLeavesNoPartialFileAndTheRestOnTheCard) {
  // The copy reports 130 after the third of ten photos. The fourth still arrives whole, and the
  // fifth is not begun.
  on_report_ = [this](Integer progress) {
    if (progress == 130) cancel_ = true;
  };
  import_->StartImport();
  WaitForImport();
  EXPECT_EQ(progress_seen_.back(), 201);
  EXPECT_EQ(bwtest::FilesBelow(Target()), std::vector<std::string>({"IMG_0001.JPG", "IMG_0002.jpg", "IMG_0003.Jpg",
                                                                     "IMG_0004.JPG"}));
  // Twelve files less the four that arrived: a cancelled import still deletes what it has copied.
  EXPECT_EQ(bwtest::FilesBelow(card_).size(), 8u);
}

TEST_F(CardImport, CancelDuringTheSearchStartsNoCopy) {
  // Values below 100 come from the search alone, so the flag is set before any copying.
  on_report_ = [this](Integer progress) {
    if (progress < 100) cancel_ = true;
  };
  import_->StartImport();
  WaitForImport();
  // Not even the subfolder is made when the search is cancelled.
  EXPECT_FALSE(fs::exists(Target()));
  EXPECT_EQ(bwtest::FilesBelow(card_).size(), 12u);
}

TEST_F(CardImport, AFolderThatCannotBeMadeIsReportedAndNothingIsCopied) {
  // A plain file with the name of the subfolder makes creating the directory fail.
  bwtest::WriteFileText(target_.file("Holiday"), "a file in the subfolder's place");
  import_->StartImport();
  WaitForImport();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Cant create directory with such name!\r" + target_.path().string() + "/Holiday");
  EXPECT_EQ(bwtest::FilesBelow(card_).size(), 12u);
  // The closing 201 is reported after a failure too, so whoever waits for it is not left hanging.
  EXPECT_EQ(progress_seen_.back(), 201);
}

// A card of many photos is copied and flushed in several groups: each photo still arrives
// whole, is counted once and in order, and only then leaves the card.
using LargeCardImport = bwtest::ImportWorld;

// Seventy photos go straight into the target folder. The lengths run from 20000 to 26900 with a
// seed for each, so a photo swapped with another or cut short would differ from its original.
TEST_F(LargeCardImport, ACardOfManyPhotosArrivesWholeInOrderGroupAfterGroup) {
  const fs::path card = Card("BIG_CARD");
  std::vector<std::vector<uint8_t>> originals;
  for (int i = 0; i < 70; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "DCIM/100BIG/IMG_%04d.JPG", i);
    fs::create_directories((card / name).parent_path());
    bwtest::WriteFileBytes((card / name).string(), bwtest::PhotoBytes(20000 + 100 * i, unsigned(i + 1)));
    originals.push_back(bwtest::ReadFileBytes((card / name).string()));
  }
  import_->UpdateDevicesList();
  SelectDevice("BIG_CARD");
  import_->SetD_DownloadPath(target_.path().string());
  import_->SetD_CreateSubfolder(false);
  import_->SetD_DeleteAfterImport(true);
  import_->StartImport();
  WaitForImport();

  // Keeps only the reports made between photos: 100 and below belong to the search and the start,
  // 201 to the end.
  std::vector<Integer> copy_progress;
  for (Integer value : progress_seen_)
    if (value > 100 && value < 201) copy_progress.push_back(value);
  std::vector<Integer> expected;
  // Stops at 69 because the last photo brings no 200, only the final 201. One photo gives
  // Round(1.43) + 100 = 101, 35 give 150, 69 give Round(98.57) + 100 = 199. Each photo adds more
  // than 1, so no two expected values are equal, and a photo counted twice or left out breaks the
  // comparison.
  for (int i = 1; i < 70; ++i) expected.push_back(Integer(Round(i / 70.0 * 100)) + 100);
  EXPECT_EQ(copy_progress, expected);
  EXPECT_EQ(progress_seen_.back(), 201);
  for (int i = 0; i < 70; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
    EXPECT_EQ(bwtest::ReadFileBytes((target_.path() / name).string()), originals[size_t(i)]) << name;
  }
  // Together with the byte comparison above this rules out extra files, such as leftovers of the
  // copying.
  EXPECT_EQ(bwtest::FilesBelow(target_.path()).size(), 70u);
  // Only files are looked for, so emptied folders may stay on the card.
  EXPECT_TRUE(bwtest::FilesBelow(card / "DCIM").empty());
}

}  // namespace
