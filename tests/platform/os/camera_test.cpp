// The real libgphoto2 code, driven through its "Directory Browse" driver on a folder.
#include "platform/os/camera.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <random>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The standard fixes the output of mt19937, so a seed stands for the same bytes on each run, and
// different seeds make mixed-up files noticeable.
std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

class CameraTest : public ::testing::Test {
 protected:
  // Builds a small memory card: three pictures of 270000, 340000 and 410000 bytes and a short
  // movie, each with contents of its own. The fixture is built anew for each test, so deleting
  // from the card does not affect the others.
  CameraTest() {
    fs::create_directories(card_.path() / "DCIM" / "100TEST");
    for (int i = 1; i <= 3; ++i)
      bwtest::WriteFileBytes(Photo(i), RandomBytes(200000 + i * 70000, unsigned(i)));
    bwtest::WriteFileBytes(card_.file("DCIM/100TEST/MVI_0004.MOV"), RandomBytes(5000, 4));
  }
  std::string Photo(int i) const { return card_.file("DCIM/100TEST/IMG_000" + std::to_string(i) + ".JPG"); }
  // The "disk:" port tells the directory driver which folder to serve as the camera's storage.
  TCameraInfo Info() const { return {"Test Camera", "Directory Browse", "disk:" + card_.path().string()}; }

  bwtest::TempDir card_, target_;
};

TEST_F(CameraTest, ListsDownloadsWholeFilesWithRisingProgressAndDeletes) {
  TCamera camera;
  ASSERT_TRUE(camera.Connect(Info())) << camera.LastError();
  const std::vector<TCameraItem> items = camera.ListItems();
  std::vector<std::string> names;
  for (const TCameraItem& item : items) {
    EXPECT_EQ(item.Folder, "/DCIM/100TEST");
    names.push_back(item.Name);
  }
  // Sorted first, because a directory gives its entries in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "MVI_0004.MOV"}));

  const TCameraItem photo{"/DCIM/100TEST", "IMG_0003.JPG"};
  std::vector<int> percents;
  const TFileCopyResult result =
      camera.Download(photo, target_.file("IMG_0003.JPG"), [&](int p) { percents.push_back(p); }, nullptr);
  ASSERT_TRUE(result.Copied) << result.Reason;
  EXPECT_EQ(bwtest::ReadFileBytes(target_.file("IMG_0003.JPG")), bwtest::ReadFileBytes(Photo(3)));
  // At least one report between 0 and 100 is required, so progress that just jumps from start to
  // end fails.
  ASSERT_GE(percents.size(), 3u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

  EXPECT_TRUE(camera.Delete(photo));
  EXPECT_FALSE(fs::exists(Photo(3)));
  // The picture is already gone, so a second delete has to fail and leave a message in LastError.
  EXPECT_FALSE(camera.Delete(photo));
  EXPECT_FALSE(camera.LastError().empty());
}

TEST_F(CameraTest, CancelledOrFailedDownloadsLeaveNothingBehind) {
  TCamera camera;
  ASSERT_TRUE(camera.Connect(Info())) << camera.LastError();
  std::atomic<bool> cancel{false};
  const TFileCopyResult cancelled = camera.Download(
      {"/DCIM/100TEST", "IMG_0002.JPG"}, target_.file("IMG_0002.JPG"),
      [&](int p) {
        // Cancels from inside the progress callback once something has been transferred, so the
        // download stops midway and not before it starts. The flag is handed over by address and
        // must live until Download returns.
        if (p > 0) cancel = true;
      },
      &cancel);
  EXPECT_FALSE(cancelled.Copied);
  EXPECT_TRUE(cancelled.Cancelled);

  // A folder in the target's place: the picture cannot be written there.
  fs::create_directories(target_.path() / "IMG_0001.JPG");
  const TFileCopyResult blocked =
      camera.Download({"/DCIM/100TEST", "IMG_0001.JPG"}, target_.file("IMG_0001.JPG"), nullptr, nullptr);
  EXPECT_FALSE(blocked.Copied);
  EXPECT_FALSE(blocked.Reason.empty());
  // This picture is not on the card, so the failure comes from the camera side and not from the
  // target.
  const TFileCopyResult missing =
      camera.Download({"/DCIM/100TEST", "IMG_0009.JPG"}, target_.file("IMG_0009.JPG"), nullptr, nullptr);
  EXPECT_FALSE(missing.Copied);

  // The one entry left is the folder the test made itself: neither the cancelled nor the failed
  // downloads leave a partial file, and the blocking folder is not removed.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(target_.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>({"IMG_0001.JPG"}));
  EXPECT_TRUE(fs::is_directory(target_.file("IMG_0001.JPG")));
  EXPECT_TRUE(fs::exists(Photo(1)) && fs::exists(Photo(2)));
}

TEST_F(CameraTest, SimulatedCamerasAreListedAndUnknownOnesDoNotConnect) {
  bwtest::TempDir list;
  // Each line holds a name and a folder divided by a tab. Quotes and blanks in the name are kept,
  // and the line without a tab is skipped.
  bwtest::WriteFileText(list.file("cameras"), "Nikon \"D\" 7000\t" + card_.path().string() + "\nbroken line\n");
  ::setenv(kSimulatedCamerasVariable, list.file("cameras").c_str(), 1);
  const std::vector<TCameraInfo> cameras = ListCameras();
  ::unsetenv(kSimulatedCamerasVariable);
  // Whatever the machine has plugged in, no mass-storage port is a camera, and the
  // simulated one comes last.
  for (const TCameraInfo& info : cameras) EXPECT_NE(info.Port.rfind("disk:", 0) == 0, info.Model != "Directory Browse");
  // Guards the call to back() below, which is undefined on an empty vector.
  ASSERT_FALSE(cameras.empty());
  EXPECT_EQ(cameras.back(), (TCameraInfo{"Nikon \"D\" 7000", "Directory Browse", "disk:" + card_.path().string()}));

  TCamera camera;
  // An unknown model; the directory driver on a folder that is gone, or on a port of
  // another kind (where it would serve the file system's root).
  for (const TCameraInfo& info : {TCameraInfo{"Ghost", "No Such Model 9000", "usb:999,999"},
                                  TCameraInfo{"Gone", "Directory Browse", "disk:" + card_.file("unplugged")},
                                  TCameraInfo{"Root", "Directory Browse", "usb:999,999"}}) {
    // The same camera object is used for the three attempts, so a failed connection must leave it
    // fit for another try.
    EXPECT_FALSE(camera.Connect(info)) << info.Name;
    EXPECT_FALSE(camera.LastError().empty());
  }
  // With no connection made, listing answers an empty list.
  EXPECT_TRUE(camera.ListItems().empty());
}

}  // namespace
