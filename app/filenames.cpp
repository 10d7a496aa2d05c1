/*
 * Sorts files by the text of their names and, in the last two functions, by their size on disk.
 * The extension tests go through LowerExtension and compare its result with fixed lists, so a
 * file's contents play no part. A size that cannot be read becomes 0 or False.
 */
#include "app/filenames.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/core/text.h"

namespace {

std::string LastComponent(const std::string& file_name) {
  // Cutting at the last slash first keeps a dot in a folder name from passing as an extension:
  // "a.b/photo" has none.
  const size_t slash = file_name.find_last_of('/');
  return slash == std::string::npos ? file_name : file_name.substr(slash + 1);
}

template <size_t N>
bool ExtensionIn(const std::string& file_name, const std::array<const char*, N>& extensions) {
  // The comparison is exact after lower-casing, so list entries must be lower case and start with
  // the dot.
  const std::string ext = LowerExtension(file_name);
  return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

// ".tif" and ".tiff" are one format, written by one writer.
constexpr std::array<const char*, 7> kEditableExtensions = {".jpg", ".jpeg", ".tif", ".tiff", ".gif", ".png", ".psd"};
constexpr std::array<const char*, 4> kVideoExtensions = {".mpg", ".avi", ".mp4", ".mov"};
constexpr std::string_view kForbiddenNameChars = "\"*/:<>?\\|";
constexpr Int64 kLargeFileMiB = 6;

}  // namespace

std::string LowerExtension(const std::string& file_name) {
  const std::string name = LastComponent(file_name);
  const size_t dot = name.find_last_of('.');
  // Only the final dot counts: "a.tar.GZ" gives ".gz", and a name ending in a dot gives ".".
  return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}

bool IsEditableFile(const std::string& file_name) { return ExtensionIn(file_name, kEditableExtensions); }

bool AllFilesEditable(const std::vector<std::string>& files) {
  return std::all_of(files.begin(), files.end(), IsEditableFile);
}

bool IsNotVideoFile(const std::string& file_name) {
  return !file_name.empty() && !ExtensionIn(file_name, kVideoExtensions);
}

bool IsValidFileName(const std::string& name) {
  return !name.empty() && name.find_first_of(kForbiddenNameChars) == std::string::npos;
}

std::string ExtractNameWithoutExt(const std::string& file_name) {
  const std::string name = LastComponent(file_name);
  const size_t dot = name.find_last_of('.');
  // A name whose only dot comes first, such as ".jpg", gives an empty text.
  return dot == std::string::npos ? name : name.substr(0, dot);
}

Int64 GetFileSize(const std::string& file_name) {
  std::error_code ec;
  const auto status = std::filesystem::status(file_name, ec);
  // Folders and devices also count as 0; a symbolic link is followed to its target.
  if (ec || !std::filesystem::is_regular_file(status)) return 0;
  const auto size = std::filesystem::file_size(file_name, ec);
  return ec ? 0 : Int64(size);
}

bool IsLargeFile(const std::string& file_name) {
  try {
    // The division drops the fraction: 7340031 bytes give 6 and are not large, 7340032 give 7 and
    // are.
    return GetFileSize(file_name) / (1024 * 1024) > kLargeFileMiB;
  } catch (...) {
    return false;
  }
}
