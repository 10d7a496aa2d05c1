/*
 * Settles where an imported photo lands and whether it may be written there. Helpers reduce a
 * device's name to a plain file name and build and create the import folder. TImportTargets then
 * maps each name to a full path, remembering through Written which paths this import filled, so
 * TargetFor depends on Written being called after each finished photo.
 */
#include "import/importfiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string WithDelimiter(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

bool IsVideoFileName(const std::string& name) {
  const std::string ext = Lower(fs::path(name).extension().string());
  return ext == ".mpg" || ext == ".avi" || ext == ".mp4" || ext == ".mov";
}

// Cuts at the last slash of either kind: "100\a.jpg" gives "a.jpg", and a name ending in a slash
// gives an empty string.
std::string PlainFileName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  std::string plain = slash == std::string::npos ? name : name.substr(slash + 1);
  if (plain == "." || plain == ".." || plain.find('\0') != std::string::npos) return std::string();
  return plain;
}

std::string ImportFolder(const TDeviceOptions& options) {
  if (!options.CreateSubfolder) return options.DownloadPath;
  return WithDelimiter(options.DownloadPath) + options.SubfolderName;
}

bool CreateImportFolder(const TDeviceOptions& options) {
  const std::string folder = ImportFolder(options);
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Asks the disk, because create_directories also returns false when the folder already existed.
  return fs::is_directory(folder, ec);
}

std::string FolderFailureText(const TDeviceOptions& options) {
  return "Cant create directory with such name!\r" + WithDelimiter(options.DownloadPath) + options.SubfolderName;
}

std::string OverwriteQuestionText(const std::string& file_name) {
  return "File " + file_name + " already exists. Do you want to overwrite it?";
}

TImportTargets::TImportTargets(std::string folder, TOverwriteQuestion ask)
    : folder_(WithDelimiter(std::move(folder))), ask_(std::move(ask)) {}

std::string TImportTargets::TargetFor(const std::string& file_name) {
  const std::string target = folder_ + file_name;
  std::error_code ec;
  // Checked before the disk: with IMG_0001.JPG written, the loop tries "IMG_0001 (2).JPG", then
  // "(3)". symlink_status makes even a dangling link count as a taken name.
  if (written_.count(target)) {
    const fs::path path(file_name);
    for (int n = 2;; ++n) {
      const std::string free_name =
          folder_ + path.stem().string() + " (" + std::to_string(n) + ")" + path.extension().string();
      if (!written_.count(free_name) && !fs::exists(fs::symlink_status(free_name, ec))) return free_name;
    }
  }
  if (!fs::exists(fs::symlink_status(target, ec))) return target;
  if (!NotShow && ask_) {
    bool dont_show_again = false;
    OverwriteFile = ask_(OverwriteQuestionText(file_name), dont_show_again);
    NotShow = dont_show_again;
  }
  return OverwriteFile ? target : std::string();
}
