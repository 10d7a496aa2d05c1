/*
 * Turns a failed read into a message by asking the file system first, and falls back on the
 * general text with the reader's reason.
 */
#include "app/loadfailure.h"

#include <filesystem>

std::string LoadFailureReason(const std::string& file, const std::string& reader_reason) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return "The file is not there.";
  // An error while reading the size also leads to the general text.
  if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec)
    return "The file is empty.";
  const std::string general = "The file is damaged or is not a picture this program can read.";
  return reader_reason.empty() ? general : general + "\n" + reader_reason;
}

std::string LoadFailureText(const std::string& file, const std::string& reader_reason) {
  return "Cannot open \"" + std::filesystem::path(file).filename().string() + "\"\n" +
         LoadFailureReason(file, reader_reason);
}
