// The device list and the import by name that the agent's words lead to.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/options.h"
#include "platform/core/datetime.h"
#include "tests/import/import_fixture.h"

namespace fs = std::filesystem;

namespace {

class ImportManager : public bwtest::ImportWorld {
 protected:
  // A card with one photo and its stored settings.
  fs::path CardWithPhoto(const std::string& label, bool automatically, bool date_folder) {
    const fs::path card = Card(label);
    fs::create_directories(card / "DCIM" / "100X");
    bwtest::WriteFileBytes((card / "DCIM/100X/P1.JPG").string(), bwtest::PhotoBytes(1000, 1));
    TDeviceOptions options = TOptions::GetOptions()->GetDeviceOptions(label);
    options.DownloadPath = (target_.path() / label).string();
    options.CreateSubfolder = date_folder;
    options.SubfolderDate = date_folder;
    options.SubfolderName = "old name";
    options.ImportAutomatically = automatically;
    TOptions::GetOptions()->SetDeviceOptions(options);
    return card;
  }
};

TEST_F(ImportManager, CardsComeFirstThenCamerasNotNamedLikeACard) {
  const fs::path card = CardWithPhoto("PHOTOS", false, false);
  Card("EMPTY");  // no picture folder: no card
  Camera("PHOTOS");
  Camera("Nikon D750");
  const std::vector<std::string> names = import_->GetDevicesList();
  EXPECT_EQ(names, std::vector<std::string>({card.string() + ": PHOTOS", "Nikon D750"}));
  ASSERT_EQ(import_->DevicesList.size(), 2u);
  import_->SetDeviceSelected(0);
  EXPECT_EQ(import_->D_Type(), dtFlash);
  EXPECT_EQ(import_->D_Path(), card.string());
  EXPECT_EQ(import_->D_DownloadPath(), (target_.path() / "PHOTOS").string());
  import_->SetDeviceSelected(1);
  EXPECT_EQ(import_->D_Type(), dtCamera);
  EXPECT_EQ(import_->D_PhotosCount(), 0);
  // Past the end: empty values, and setting changes nothing.
  import_->SetDeviceSelected(5);
  EXPECT_EQ(import_->D_Name(), "");
  import_->SetD_DownloadPath("/x");
  import_->StartImport();
  EXPECT_FALSE(import_->Busy());
  EXPECT_TRUE(panels_.empty());
}

TEST_F(ImportManager, ByNameImportsAutomaticallyOpensTheDialogOrNeverAnotherDevice) {
  const fs::path automatic = CardWithPhoto("AUTO", true, true);
  const fs::path manual = CardWithPhoto("MANUAL", false, false);
  Camera("Canon EOS");
  TDeviceOptions camera_options = TOptions::GetOptions()->GetDeviceOptions("Canon EOS");
  camera_options.ImportAutomatically = false;
  TOptions::GetOptions()->SetDeviceOptions(camera_options);

  enum TOutcome { kNothing, kDialog, kImport };
  struct Case {
    std::string name;
    TDeviceType type;
    TOutcome outcome;
  };
  const Case cases[] = {
      {manual.string(), dtFlash, kDialog},
      {manual.string() + "/", dtFlash, kDialog},
      {"Canon EOS", dtCamera, kDialog},
      {"", dtFlash, kNothing},
      {world_.file("media/NOT_MOUNTED"), dtFlash, kNothing},
      {"canon eos", dtCamera, kNothing},  // names compare exactly
      {automatic.string(), dtCamera, kNothing},
      {automatic.string() + "/", dtFlash, kImport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stale selection pointing at the automatic card must not be imported by a miss.
    import_->SetDeviceSelected(0);
    panels_.clear();
    dialogs_shown_ = 0;
    fs::remove_all(target_.path());
    import_->StartImportByName(c.name, c.type);
    WaitForImport();
    EXPECT_EQ(dialogs_shown_, c.outcome == kDialog ? 1 : 0);
    EXPECT_EQ(panels_.size(), c.outcome == kImport ? 1u : 0u);
    EXPECT_EQ(fs::exists(target_.path()), c.outcome == kImport);
  }
  // The automatic import names its folder after today as the dialog does, and stores it.
  const std::string today = FormatDateTime("yyyy.mm.dd", Date());
  EXPECT_EQ(bwtest::FilesBelow(target_.path()), std::vector<std::string>({"AUTO/" + today + "/P1.JPG"}));
  EXPECT_EQ(TOptions::GetOptions()->GetDeviceOptions("AUTO").SubfolderName, today);

  // While the dialog shows, a device it does not import leaves it as it is.
  import_->Calls.ImportDialogShowing = [] { return true; };
  dialogs_shown_ = 0;
  import_->StartImportByName(manual.string(), dtFlash);
  EXPECT_EQ(dialogs_shown_, 0);
}

// A folder named for a card that is none ("Brackwater drive FOLDER" on any folder) imports
// nothing and says so, naming the folder and why; a camera that is not there stays quiet,
// and a card that is there imports without a word.
TEST_F(ImportManager, ByNameADeviceThatIsNoCardOrCameraIsReportedWithTheReason) {
  const fs::path card = CardWithPhoto("CARD", false, false);
  const fs::path blank = Card("BLANK");  // removable, but no picture folder
  const fs::path plain = world_.path() / "plain";
  fs::create_directories(plain / "DCIM");
  const fs::path fixed = world_.path() / "fixed";  // mounted, but not where removable media go
  fs::create_directories(fixed / "DCIM");
  AppendFile(mount_table_, "/dev/sda2 " + fixed.string() + " ext4 rw 0 0\n");
  const std::string file = world_.file("photo.jpg");
  bwtest::WriteFileText(file, "");
  const std::string not_removable = ": it is not a removable drive (a memory card or a camera's storage).";
  const struct {
    std::string name;
    TDeviceType type;
    std::string message;  // "" for none
  } cases[] = {
      {plain.string(), dtFlash, "Cannot import from " + plain.string() + not_removable},
      {plain.string() + "/", dtFlash, "Cannot import from " + plain.string() + not_removable},
      {fixed.string(), dtFlash, "Cannot import from " + fixed.string() + not_removable},
      {blank.string(), dtFlash,
       "Cannot import from " + blank.string() + ": the drive holds no DCIM folder, where cameras keep their photos."},
      {world_.file("gone"), dtFlash, "Cannot import from " + world_.file("gone") + ": there is no such folder."},
      {file, dtFlash, "Cannot import from " + file + ": it is not a folder."},
      {"", dtFlash, "No drive was named to import from."},
      {"Nikon D750", dtCamera, "Cannot import from the camera Nikon D750: no camera of that name is connected."},
      {"", dtCamera, "No camera was named to import from."},
      {card.string(), dtFlash, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    import_->StartImportByName(c.name, c.type);
    WaitForImport();
    EXPECT_EQ(messages_, c.message.empty() ? std::vector<std::string>() : std::vector<std::string>{c.message});
    EXPECT_FALSE(fs::exists(target_.path() / "CARD"));
  }
  EXPECT_TRUE(panels_.empty());
}

TEST_F(ImportManager, StartingAnImportStoresTheSettingsEditedInTheList) {
  CardWithPhoto("CARD", false, false);
  import_->UpdateDevicesList();
  SelectDevice("CARD");
  import_->SetD_DeleteAfterImport(false);
  import_->SetD_DownloadPath(target_.file("Pictures"));
  import_->SetD_CreateSubfolder(true);
  import_->SetD_SubfolderName("Trip");
  import_->StartImport();
  WaitForImport();
  const TDeviceOptions stored = TOptions::GetOptions()->GetDeviceOptions("CARD");
  EXPECT_EQ(stored.DownloadPath, target_.file("Pictures"));
  EXPECT_TRUE(stored.CreateSubfolder);
  EXPECT_EQ(stored.SubfolderName, "Trip");
  EXPECT_FALSE(stored.DeleteAfterImport);
  EXPECT_EQ(bwtest::FilesBelow(target_.path()), std::vector<std::string>({"Pictures/Trip/P1.JPG"}));
  EXPECT_EQ(bwtest::FilesBelow(world_.path() / "media" / "CARD"), std::vector<std::string>({"DCIM/100X/P1.JPG"}));
}

TEST(ImportManagerSingleton, ThePublicConstructorRefuses) {
  try {
    TImport refused;
    FAIL() << "constructed";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cant create class TImport");
  }
}

}  // namespace
