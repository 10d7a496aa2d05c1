/*
 * Reads the mount table into entries and answers questions about one of them: whether it is
 * removable, what it is called, where its pictures are. ReadMountTable splits and decodes the
 * lines, and the other functions work on its decoded fields. File system errors are taken as "not
 * found", so a card pulled out midway gives a plain negative or empty answer.
 */
#include "platform/os/mounts.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cctype>

namespace fs = std::filesystem;

namespace {

// Strictly below, by whole folder names: "/media/card" is below "/media", but "/media" itself and
// "/mediacenter" are not.
bool IsBelow(const std::string& path, const std::string& root) {
  if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
  return root.back() == '/' || path[root.size()] == '/';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev writes unsafe characters of a label link name as \xHH.
std::string DecodeLabelLinkName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexDigit(name[i + 2]) >= 0 &&
        HexDigit(name[i + 3]) >= 0) {
      // \x20 gives 2 * 16 + 0 = 32, a blank. An incomplete escape is copied as it stands.
      out.push_back(char(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3])));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

bool BlockDeviceIsRemovable(const std::string& device) {
  std::error_code ec;
  // Mounts without a device node, such as "tmpfs" or "proc", have no path here.
  if (device.empty() || device[0] != '/') return false;
  const fs::path dev = fs::canonical(device, ec);
  if (ec) return false;
  // Resolving the link leads into the device tree, where a partition's folder lies inside its
  // disk's, as in block/sdb/sdb1; the parent lookup below relies on that.
  const fs::path sys = fs::canonical(fs::path("/sys/class/block") / dev.filename(), ec);
  if (ec) return false;
  // A partition has no flag of its own; its disk, the parent folder, has.
  for (const fs::path& candidate : {sys / "removable", sys.parent_path() / "removable"}) {
    std::ifstream flag(candidate);
    int value = 0;
    if (flag >> value) return value == 1;
  }
  return false;
}

}  // namespace

std::string DecodeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A first digit of at most 3 keeps the value within one byte: \377 is 255.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      // \040 gives 0 * 64 + 4 * 8 + 0 = 32.
      out.push_back(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<TMountEntry> ReadMountTable(const std::string& table_path) {
  std::vector<TMountEntry> entries;
  std::ifstream table(table_path);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, file_system;
    // Split before decoding, so that an escaped blank cannot break a mount point in two. Lines
    // with fewer than three fields are skipped.
    if (!(fields >> device >> mount_point >> file_system)) continue;
    entries.push_back({DecodeMountField(device), DecodeMountField(mount_point), DecodeMountField(file_system)});
  }
  return entries;
}

bool IsRemovableMount(const TMountEntry& entry, const TMountSource& source) {
  // The folder test comes first, as it needs no look at the device.
  for (const std::string& root : source.RemovableRoots)
    if (IsBelow(entry.MountPoint, root)) return true;
  return source.AskBlockDevice && BlockDeviceIsRemovable(entry.Device);
}

std::string VolumeLabel(const TMountEntry& entry) {
  std::error_code ec;
  if (!entry.Device.empty() && entry.Device[0] == '/') {
    const fs::path device = fs::canonical(entry.Device, ec);
    if (!ec) {
      // Each link here is named after a label and points to a device node; both sides are made
      // canonical so that they can be compared.
      for (fs::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code link_ec;
        if (fs::canonical(it->path(), link_ec) == device && !link_ec)
          return DecodeLabelLinkName(it->path().filename().string());
      }
    }
  }
  std::string mount_point = entry.MountPoint;
  while (mount_point.size() > 1 && mount_point.back() == '/') mount_point.pop_back();
  // Without the trimming above, "/media/card/" would give an empty name instead of "card". The
  // root "/" still gives an empty one.
  return fs::path(mount_point).filename().string();
}

std::string DcimFolderOf(const std::string& mount_point) {
  std::error_code ec;
  const fs::path exact = fs::path(mount_point) / "DCIM";
  // The usual spelling is tried first, which spares listing the folder and wins over other
  // spellings beside it.
  if (fs::is_directory(exact, ec)) return exact.string();
  for (fs::directory_iterator it(mount_point, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::error_code dir_ec;
    // A plain file of that name is passed over; among several matching folders the first one
    // listed is taken.
    if (name == "dcim" && it->is_directory(dir_ec)) return it->path().string();
  }
  return std::string();
}
