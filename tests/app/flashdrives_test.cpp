/*
 * Checks which mounts are reported as cards by giving GetFlashDrives a mount table written as
 * text, with real folders below a temporary directory, so no card has to be plugged in. The
 * fixture prepares the source settings. A test makes its folders with Mount, writes the table
 * naming them, and then asks for the drives. Two short tests beside it cover the name lookup in a
 * device list and the lower bound of the processor count.
 */
#include "app/flashdrives.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/processorcount.h"
#include "tests/support/test_support.h"

namespace {

// A simulated mount table: cards under a media folder of the test's own, and a fixed disk.
class FlashDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_.TablePath = dir_.file("mounts");
    source_.RemovableRoots = {dir_.file("media")};
    source_.AskBlockDevice = false;
  }
  // dcim: the picture folder's name as the camera wrote it, empty for none.
  std::string Mount(const std::string& where, const std::string& dcim) {
    const std::string path = dir_.file(where);
    std::filesystem::create_directories(path);
    if (!dcim.empty()) std::filesystem::create_directories(path + "/" + dcim);
    return path;
  }
  // A mount table separates its fields by spaces, so a space inside a path is written as \040: "a
  // b" becomes "a\040b". The search goes on from the replaced spot and still ends, because the new
  // text holds no space.
  static std::string Escaped(std::string path) {
    for (size_t i = 0; (i = path.find(' ', i)) != std::string::npos;) path.replace(i, 1, "\\040");
    return path;
  }

  bwtest::TempDir dir_;
  TMountSource source_;
};

TEST_F(FlashDrivesTest, OnlyRemovableMountsWithADcimFolderAreCards) {
  const std::string card = Mount("media/EOS_DIGITAL", "DCIM");
  const std::string spaced = Mount("media/Karte \u00e9t\u00e9", "Dcim");
  const std::string empty_card = Mount("media/NO_DCIM", "");
  const std::string fixed = Mount("home", "DCIM");
  // Two of the six rows count. sda1 lies outside the media root, sdc1 has no picture folder, the
  // folder of sde1 was not created, and the last row repeats sdb1. "Dcim" on the spaced card shows
  // that the case of the folder name does not matter.
  bwtest::WriteFileText(source_.TablePath, "/dev/sda1 " + fixed + " ext4 rw 0 0\n" +
                                               "/dev/sdb1 " + card + " vfat rw 0 0\n" +
                                               "/dev/sdc1 " + empty_card + " vfat rw 0 0\n" +
                                               "/dev/sdd1 " + Escaped(spaced) + " exfat rw 0 0\n" +
                                               "/dev/sde1 " + dir_.file("media/UNPLUGGED") + " vfat rw 0 0\n" +
                                               "/dev/sdb1 " + card + " vfat rw 0 0\n");
  // The old entry must be gone afterwards, which shows that the list is replaced and not added to.
  TFlashArray drives{{"stale", "", "/old"}};
  GetFlashDrives(drives, source_);
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].Name, "EOS_DIGITAL");
  EXPECT_EQ(drives[0].Path, card);
  EXPECT_EQ(drives[0].Serial, "");
  EXPECT_EQ(drives[1].Name, "Karte \u00e9t\u00e9");
  EXPECT_EQ(drives[1].Path, spaced);
}

TEST(DeviceList, NamesAreComparedExactly) {
  std::vector<TDevice> devices(2);
  devices[0].DeviceOptions.Name = "Canon EOS";
  devices[1].DeviceOptions.Name = "CARD";
  EXPECT_TRUE(DeviceInList("CARD", devices));
  EXPECT_FALSE(DeviceInList("card", devices));
  EXPECT_FALSE(DeviceInList("Canon", devices));
  EXPECT_FALSE(DeviceInList("CARD", {}));
}

TEST(ProcessorCount, NeverZero) { EXPECT_GE(ProcessorCount(), 1); }

}  // namespace
