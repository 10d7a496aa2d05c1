/*
 * Narrows the mount table to memory cards through a chain of tests, and looks up devices by name.
 */
#include "app/flashdrives.h"

#include <algorithm>
#include <filesystem>

void GetFlashDrives(TFlashArray& drives, const TMountSource& source) {
  drives.clear();
  for (const TMountEntry& entry : ReadMountTable(source.TablePath)) {
    // Tested first, so the folder checks below touch removable mounts only.
    if (!IsRemovableMount(entry, source)) continue;
    // With an error code, an unreadable mount point is skipped instead of raising and ending the
    // scan.
    std::error_code ec;
    if (!std::filesystem::is_directory(entry.MountPoint, ec)) continue;
    if (DcimFolderOf(entry.MountPoint).empty()) continue;
    // A mount point mounted over twice is still one card.
    if (std::any_of(drives.begin(), drives.end(), [&](const TFlashData& d) { return d.Path == entry.MountPoint; }))
      continue;
    drives.push_back({VolumeLabel(entry), std::string(), entry.MountPoint});
  }
}

bool DeviceInList(const std::string& name, const std::vector<TDevice>& devices) {
  return std::any_of(devices.begin(), devices.end(),
                     [&](const TDevice& d) { return d.DeviceOptions.Name == name; });
}
