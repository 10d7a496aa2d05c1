// Camera imports through the real camera library, its directory driver standing in for a
// camera: progress, files byte for byte, videos left alone, deletion of what arrived only.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/import/import_fixture.h"

namespace fs = std::filesystem;

namespace {

class CameraImport : public bwtest::ImportWorld {
 protected:
  void SetUp() override {
    camera_ = Camera("Cam \"Pro\" 5");
    fs::create_directories(camera_ / "DCIM" / "100CAM");
    for (int i = 1; i <= 3; ++i)
      bwtest::WriteFileBytes(Photo(i), bwtest::PhotoBytes(150000 + 40000 * i, unsigned(i)));
    bwtest::WriteFileBytes((camera_ / "DCIM/100CAM/MVI_0004.MOV").string(), bwtest::PhotoBytes(3000, 9));
    import_->UpdateDevicesList();
    SelectDevice("Cam \"Pro\" 5");
    import_->SetD_DownloadPath(target_.path().string());
    import_->SetD_CreateSubfolder(false);
    import_->SetD_DeleteAfterImport(true);
  }
  std::string Photo(int i) const { return (camera_ / ("DCIM/100CAM/IMG_000" + std::to_string(i) + ".JPG")).string(); }

  fs::path camera_;
};

TEST_F(CameraImport, DownloadsEveryPictureWithTheProgressOfTheProtocolAndDeletesThem) {
  EXPECT_EQ(import_->D_PhotosCount(), 3);
  std::vector<std::vector<uint8_t>> photos;
  for (int i = 1; i <= 3; ++i) photos.push_back(bwtest::ReadFileBytes(Photo(i)));
  import_->StartImport();
  WaitForImport();

  ASSERT_EQ(panels_.size(), 1u);
  EXPECT_EQ(panels_[0], std::make_pair(std::string("Downloading files"), ptCameraCopy));
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(bwtest::ReadFileBytes(target_.file("IMG_000" + std::to_string(i) + ".JPG")), photos[size_t(i - 1)]);
  EXPECT_EQ(bwtest::FilesBelow(target_.path()),
            std::vector<std::string>({"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
  // The video is neither downloaded nor deleted.
  EXPECT_EQ(bwtest::FilesBelow(camera_), std::vector<std::string>({"DCIM/100CAM/MVI_0004.MOV"}));

  // 0 to 33 during the first picture, 33 to 67, 67 to 100; then 100, the deletions at 100,
  // 133 and 167, and 201.
  const std::vector<Integer> seen = DistinctProgress();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  const auto at_100 = std::find(seen.begin(), seen.end(), 100);
  ASSERT_NE(at_100, seen.end());
  EXPECT_EQ(std::vector<Integer>(at_100, seen.end()), std::vector<Integer>({100, 133, 167, 201}));
  for (Integer boundary : {33, 67})
    EXPECT_NE(std::find(seen.begin(), seen.end(), boundary), seen.end()) << boundary;
  EXPECT_TRUE(messages_.empty());
}

TEST_F(CameraImport, APictureThatFailsToArriveStaysOnTheCamera) {
  // A folder holds the second picture's name in the download folder: its transfer fails
  // even after the user agrees to overwrite.
  fs::create_directories(target_.path() / "IMG_0002.JPG");
  import_->StartImport();
  WaitForImport();

  EXPECT_EQ(questions_, std::vector<std::string>({"File IMG_0002.JPG already exists. Do you want to overwrite it?"}));
  EXPECT_EQ(bwtest::FilesBelow(camera_),
            std::vector<std::string>({"DCIM/100CAM/IMG_0002.JPG", "DCIM/100CAM/MVI_0004.MOV"}));
  EXPECT_EQ(bwtest::FilesBelow(target_.path()), std::vector<std::string>({"IMG_0001.JPG", "IMG_0003.JPG"}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("IMG_0002.JPG"), std::string::npos) << messages_[0];
  EXPECT_EQ(progress_seen_.back(), 201);
}

TEST_F(CameraImport, DeclinedAndCancelledPicturesStayOnTheCamera) {
  struct Case {
    const char* what;
    bool cancel_in_second;     // cancel while the second picture is transferred
    bool existing_first;       // IMG_0001.JPG already in the download folder
    std::vector<std::string> left_on_camera;
  };
  const Case cases[] = {
      {"declined overwrite", false, true, {"DCIM/100CAM/IMG_0001.JPG", "DCIM/100CAM/MVI_0004.MOV"}},
      {"cancel", true, false,
       {"DCIM/100CAM/IMG_0001.JPG", "DCIM/100CAM/IMG_0002.JPG", "DCIM/100CAM/IMG_0003.JPG",
        "DCIM/100CAM/MVI_0004.MOV"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 1; i <= 3; ++i)
      if (!fs::exists(Photo(i))) bwtest::WriteFileBytes(Photo(i), bwtest::PhotoBytes(150000, unsigned(i)));
    fs::remove_all(target_.path());
    fs::create_directories(target_.path());
    if (c.existing_first) bwtest::WriteFileText(target_.file("IMG_0001.JPG"), "the user's own file");
    answer_ok_ = false;
    progress_seen_.clear();
    on_report_ = [&](Integer progress) {
      if (c.cancel_in_second && progress > 33 && progress < 67) cancel_ = true;
    };
    import_->StartImport();
    WaitForImport();
    EXPECT_EQ(bwtest::FilesBelow(camera_), c.left_on_camera);
    if (c.existing_first) {
      EXPECT_EQ(bwtest::ReadFileBytes(target_.file("IMG_0001.JPG")).size(), 19u);
    }
    // Nothing half-written under any name.
    for (const std::string& name : bwtest::FilesBelow(target_.path())) EXPECT_EQ(name.find(".part"), std::string::npos);
    EXPECT_EQ(progress_seen_.back(), 201);
  }
}

TEST_F(CameraImport, ACameraThatNoLongerAnswersEndsTheImportWithAReason) {
  // Unplugged since the list was made: its port is gone.
  import_->DevicesList[size_t(import_->DeviceSelected())].DevicePath = "disk:" + world_.file("unplugged");
  import_->StartImport();
  WaitForImport();
  EXPECT_EQ(progress_seen_, std::vector<Integer>({201}));
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(bwtest::FilesBelow(camera_).size(), 4u);
}

}  // namespace
