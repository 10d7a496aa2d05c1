#include "platform/core/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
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
  // Created with O_EXCL and mode 0666 so that the user's umask applies to a new file, as it
  // does to any file the user creates.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = file_name + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  struct stat st;
  bool ok = WriteAll(fd, contents);
  if (ok && ::stat(file_name.c_str(), &st) == 0) ok = fchmod(fd, st.st_mode & 07777) == 0;
  ok = ok && fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), file_name.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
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
