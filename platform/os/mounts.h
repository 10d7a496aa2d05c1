// The mount table as a list of drives: which mounts are removable media and what the user
// calls them. A "drive" here is a mount point.
#pragma once

#include <string>
#include <vector>

struct TMountEntry {
  std::string Device;
  std::string MountPoint;
  std::string FileSystem;
};

// Where mounts are read from and what counts as removable. Tests point it at a simulated
// table and their own media folder.
struct TMountSource {
  std::string TablePath = "/proc/self/mounts";
  // Mounts below these folders are removable media (the desktop's automount places).
  std::vector<std::string> RemovableRoots = {"/media", "/run/media"};
  // Also ask the kernel's block-device flag (what udev reports as removable).
  bool AskBlockDevice = true;
};

// The table's entries in order; the octal escapes of the table (\040 for a blank) decoded.
// An unreadable table gives an empty list.
std::vector<TMountEntry> ReadMountTable(const std::string& table_path);
std::string DecodeMountField(const std::string& field);

bool IsRemovableMount(const TMountEntry& entry, const TMountSource& source);

// The volume label of the mounted device, else the mount folder's own name (the desktop
// names its automount folders after the label).
std::string VolumeLabel(const TMountEntry& entry);

// The card's picture folder: the folder in the mount's root named "DCIM" in any letter case
// (cameras write it as they like); empty when there is none.
std::string DcimFolderOf(const std::string& mount_point);
