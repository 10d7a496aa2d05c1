/*
 * Checks reading a mount table, telling removable mounts from fixed ones, naming a volume and
 * finding a card's picture folder. Made-up tables and scratch folders stand in for real devices,
 * so no card has to be plugged in.
 */
#include "platform/os/mounts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

TEST(MountTable, EntriesAreReadInOrderWithEscapesDecoded) {
  bwtest::TempDir dir;
  // Four lines give three entries, since "garbage" lacks the fields and is skipped. The file holds
  // octal escapes: \040 is a space, and \303\251 are the two UTF-8 bytes of é.
  bwtest::WriteFileText(dir.file("mounts"),
                        "/dev/sda1 / ext4 rw,relatime 0 0\n"
                        "garbage\n"
                        "/dev/sdb1 /media/anna/MY\\040CARD vfat rw 0 0\n"
                        "/dev/sdc1 /run/media/anna/Caf\\303\\251 exfat rw 0 0\n");
  const auto entries = ReadMountTable(dir.file("mounts"));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].MountPoint, "/");
  EXPECT_EQ(entries[1].Device, "/dev/sdb1");
  EXPECT_EQ(entries[1].MountPoint, "/media/anna/MY CARD");
  EXPECT_EQ(entries[1].FileSystem, "vfat");
  EXPECT_EQ(entries[2].MountPoint, "/run/media/anna/Caf\u00e9");
}

TEST(MountTable, AMissingTableIsEmpty) { EXPECT_TRUE(ReadMountTable("/nonexistent/mounts").empty()); }

TEST(MountTable, RemovableMeansBelowAMediaRoot) {
  TMountSource source;
  // With the device question off, the path alone decides, and the result does not depend on the
  // machine.
  source.AskBlockDevice = false;
  struct Case {
    const char* mount_point;
    bool removable;
  };
  // The root "/media" itself does not count, and "/mediax/CARD" shows that whole folder names are
  // compared, not leading characters.
  const Case cases[] = {
      {"/media/anna/CARD", true}, {"/run/media/anna/CARD", true}, {"/media", false},
      {"/mediax/CARD", false},    {"/home/anna", false},          {"/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRemovableMount({"/dev/sdz1", c.mount_point, "vfat"}, source), c.removable) << c.mount_point;
}

TEST(MountTable, WithoutALabelLinkTheMountFolderNamesTheVolume) {
  // The slash at the end must not yield an empty label.
  EXPECT_EQ(VolumeLabel({"tmpfs", "/media/anna/EOS_DIGITAL/", "vfat"}), "EOS_DIGITAL");
  EXPECT_EQ(VolumeLabel({"none", "/run/media/anna/Caf\u00e9 Karte", "vfat"}), "Caf\u00e9 Karte");
}

}  // namespace

TEST(MountTable, ThePictureFolderIsFoundInAnyLetterCase) {
  struct Case {
    std::vector<std::string> folders;  // made in the mount's root
    std::string found;                 // the picture folder's name, empty for none
  };
  const Case cases[] = {
      {{"DCIM"}, "DCIM"}, {{"dcim"}, "dcim"}, {{"Dcim", "MISC"}, "Dcim"}, {{"MISC", "DCIM1"}, ""}, {{}, ""},
  };
  for (const Case& c : cases) {
    bwtest::TempDir card;
    for (const std::string& folder : c.folders) std::filesystem::create_directories(card.path() / folder);
    SCOPED_TRACE(c.found);
    // The answer keeps the spelling found on disk: a folder "dcim" gives a path ending in "dcim".
    EXPECT_EQ(DcimFolderOf(card.path().string()), c.found.empty() ? "" : card.file(c.found));
  }
  // A file of that name is no folder.
  bwtest::TempDir card;
  bwtest::WriteFileText(card.file("dcim"), "");
  EXPECT_EQ(DcimFolderOf(card.path().string()), "");
  EXPECT_EQ(DcimFolderOf("/nonexistent/card"), "");
}
