#include "platform/os/filemove.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/core/atomic_file.h"

namespace {

bool RenameNoReplace(const std::string& source, const std::string& target, int& error) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = errno;
  if (error != EINVAL && error != ENOSYS) return false;
  // A file system without the flag: a hard link claims the name only if it is free.
  if (::link(source.c_str(), target.c_str()) != 0) {
    error = errno;
    return false;
  }
  ::unlink(source.c_str());
  return true;
}

// Whether two files hold the same bytes; the copy is read back from the disk's cache, which
// is what the next reader sees. The copy was flushed before.
bool SameContents(const std::string& a, const std::string& b) {
  std::string first, second;
  return ReadWholeFile(a, first) == 0 && ReadWholeFile(b, second) == 0 && first == second;
}

// Across file systems: copy beside the target under a private name, flush it and check it
// against the source, then claim the target's name without replacing, and only then drop
// the source.
bool CopyAcross(const std::string& source, const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec) || fs::exists(fs::symlink_status(target, ec))) return false;
  const fs::path temporary = fs::path(target).parent_path() / (".moving-" + std::to_string(::getpid()) + "-" +
                                                               fs::path(target).filename().string());
  if (!fs::copy_file(source, temporary, fs::copy_options::none, ec) || !FlushFileToDisk(temporary.string()) ||
      !SameContents(source, temporary.string())) {
    fs::remove(temporary, ec);
    return false;
  }
  int error = 0;
  if (!RenameNoReplace(temporary.string(), target, error)) {
    fs::remove(temporary, ec);
    return false;
  }
  if (!fs::remove(source, ec)) {
    // The source stays: keep one copy only.
    fs::remove(target, ec);
    return false;
  }
  return true;
}

}  // namespace

bool MoveFileNoReplace(const std::string& source, const std::string& target) {
  int error = 0;
  if (RenameNoReplace(source, target, error)) return true;
  return error == EXDEV && CopyAcross(source, target);
}
