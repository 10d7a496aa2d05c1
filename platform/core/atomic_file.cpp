/*
 * Reads whole files and replaces them by writing a temporary neighbour and renaming it over the
 * target. The replacement goes through three steps in order: the constructor settles the real
 * target, Create makes the temporary file, and Commit puts it in place once the caller has written
 * and closed it. ReplaceFileContents and WriteFileReplacing both run that sequence, one from a
 * block of memory and one through a stream callback. Errors travel as errno values, which
 * WriteFileReplacing turns into exceptions.
 */
#include "platform/core/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "platform/core/stream.h"
#include "platform/core/text.h"

namespace {

// Answers 0 or the error that stopped the writing (ENOSPC when a write moves no byte).
int WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    // A write may take fewer bytes than asked, so the next one starts at what is already done.
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += size_t(n);
  }
  return 0;
}

}  // namespace

int ReadWholeFile(const std::string& file_name, std::string& contents) {
  contents.clear();
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  struct stat st;
  // Opening a folder for reading succeeds, so the folder has to be told apart here.
  if (fstat(fd, &st) != 0) error = errno;
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  char chunk[65536];
  while (error == 0) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    contents.append(chunk, size_t(n));
  }
  ::close(fd);
  // A read that fails midway has already appended chunks; they are dropped so that no caller takes
  // a part for the whole.
  if (error != 0) contents.clear();
  return error;
}

bool ReplaceFileAtomically(const std::string& file_name, const std::string& contents) {
  return ReplaceFileContents(file_name, contents.data(), contents.size()) == 0;
}

int ReplaceFileContents(const std::string& link_or_file, const void* data, size_t size) {
  TReplacementFile replacement(link_or_file);
  if (const int error = replacement.Create()) return error;
  const int fd = ::open(replacement.Name().c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = WriteAll(fd, data, size);
  // Some file systems report a failed write only at close, so its result counts, but an earlier
  // error is kept as the cause.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error != 0 ? error : replacement.Commit();
}

TReplacementFile::TReplacementFile(const std::string& link_or_file) : target_(link_or_file) {
  std::error_code ec;
  // Renaming over a link would replace the link itself, so the path behind it becomes the target.
  if (std::filesystem::is_symlink(link_or_file, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(link_or_file, ec);
    if (!ec) target_ = resolved.string();
  }
  struct stat st;
  // A target that does not exist fails stat and is treated as a plain file still to be made.
  in_place_ = ::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

TReplacementFile::~TReplacementFile() {
  // In place, temp_ is the target's own name, so unlinking it would delete the device or pipe.
  if (!temp_.empty() && !committed_ && !in_place_) ::unlink(temp_.c_str());
}

int TReplacementFile::Create() {
  if (in_place_) {
    temp_ = target_;
    return 0;
  }
  // Made with O_EXCL and mode 0666 so that the user's umask applies to a new file, as it
  // does to any file the user creates.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id separates processes and the counter separates threads and repeated calls. A
    // leftover file of the same name gives EEXIST, and the next attempt takes the next number.
    const std::string name = target_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      temp_ = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TReplacementFile::Commit() {
  if (temp_.empty()) return ENOENT;
  if (in_place_) return 0;
  const int fd = ::open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int error = 0;
  // Permissions are set before the rename, so the target's name never shows a file with the wrong
  // mode.
  if (::stat(target_.c_str(), &st) == 0 && fchmod(fd, st.st_mode & 07777) != 0) error = errno;
  // The data must reach the disk before the rename; otherwise a crash could leave the name on a
  // file whose contents were never stored.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) return error;
  committed_ = true;
  return 0;
}

void WriteFileReplacing(const std::string& file_name, const std::function<void(TStream& file)>& write) {
  const auto refuse = [&](int error) {
    throw EFCreateError(Format("Cannot create file \"%s\". %s", file_name.c_str(), std::strerror(error)));
  };
  TReplacementFile replacement(file_name);
  if (const int error = replacement.Create()) refuse(error);
  {
    TPxWideFileStream file(replacement.Name(), fmOpenReadWrite);
    write(file);
  }
  if (const int error = replacement.Commit()) refuse(error);
}

bool FlushFileToDisk(const std::string& file_name) {
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // fsync works on a read-only descriptor too, so the file need not be writable.
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

TFileLock::TFileLock(const std::string& file_name) {
  const std::string lock_name = file_name + ".lock";
  fd_ = ::open(lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Without lock support the rewrite still happens, only unguarded.
    break;
  }
}

TFileLock::~TFileLock() {
  // Closing the descriptor also releases the flock.
  if (fd_ >= 0) ::close(fd_);
}
