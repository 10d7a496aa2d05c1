#include "platform/os/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool DeviceOf(const std::string& path, dev_t& device) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  device = st.st_dev;
  return true;
}

bool IsWritableFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

// A trash folder that is there, or the nearest folder above it that exists and lets one be
// made; "" when none can be had.
std::string UsableTrashBase(const std::string& trash) {
  std::error_code ec;
  fs::path at(trash);
  while (!at.empty() && !fs::exists(fs::symlink_status(at, ec))) {
    if (at == at.parent_path()) return {};
    at = at.parent_path();
  }
  return IsWritableFolder(at.string()) ? at.string() : std::string();
}

// The shared ".Trash" of a file system's top folder counts only with its sticky bit and not
// as a link: another user could otherwise read what was trashed.
bool UsableSharedTrash(const std::string& top, const std::string& uid) {
  const std::string shared = top + "/.Trash";
  struct stat st {};
  if (lstat(shared.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX)) return false;
  return !UsableTrashBase(shared + "/" + uid).empty();
}

bool OnDevice(const std::string& path, dev_t device) {
  dev_t other;
  return DeviceOf(path, other) && other == device;
}

}  // namespace

bool TrashAvailable(const std::string& path) {
  dev_t device;
  if (!DeviceOf(path, device)) return false;
  const QStorageInfo source(QString::fromStdString(path));
  const QStorageInfo home(QDir::home());
  if (source != home) {
    const std::string top = source.rootPath().toStdString();
    const std::string uid = std::to_string(getuid());
    if (UsableSharedTrash(top, uid)) return true;
    const std::string own = UsableTrashBase(top + "/.Trash-" + uid);
    if (!own.empty() && OnDevice(own, device)) return true;
  }
  // The home trash takes the file by renaming it: it must be on the file's file system.
  const std::string data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
  if (data.empty()) return false;
  const std::string base = UsableTrashBase(data + "/Trash");
  return !base.empty() && OnDevice(base, device);
}

bool MoveToTrash(const std::string& path) {
  // The home trash is made inside the user's data folder, which a fresh account may not have.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty()) QDir().mkpath(data);
  return QFile::moveToTrash(QString::fromStdString(path));
}

bool DeleteForGood(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return !ec && !fs::exists(fs::symlink_status(path, ec));
}

int CountFilesIn(const std::string& folder) {
  std::error_code ec;
  int count = 0;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) ++count;
  return count;
}
