#include "platform/core/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace {

// Answers 0 or the error that stopped the writing (ENOSPC when a write moves no byte).
int WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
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
  if (error != 0) contents.clear();
  return error;
}

bool ReplaceFileAtomically(const std::string& file_name, const std::string& contents) {
  return ReplaceFileContents(file_name, contents.data(), contents.size()) == 0;
}

int ReplaceFileContents(const std::string& link_or_file, const void* data, size_t size) {
  // A name that is a link to another place stays a link; its target is replaced.
  std::error_code ec;
  std::string file_name = link_or_file;
  if (std::filesystem::is_symlink(link_or_file, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(link_or_file, ec);
    if (!ec) file_name = resolved.string();
  }
  // Created with O_EXCL and mode 0666 so that the user's umask applies to a new file, as it
  // does to any file the user creates.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = file_name + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  struct stat st;
  int error = WriteAll(fd, data, size);
  if (error == 0 && ::stat(file_name.c_str(), &st) == 0 && fchmod(fd, st.st_mode & 07777) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), file_name.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

bool FlushFileToDisk(const std::string& file_name) {
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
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
  if (fd_ >= 0) ::close(fd_);
}
