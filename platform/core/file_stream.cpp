#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/core/stream.h"
#include "platform/core/text.h"

namespace {

constexpr Word kAccessMask = 0x0003;
constexpr Word kShareMask = 0x00F0;
constexpr Word kShareDenyNone = 0x0040;
// Largest single read or write handed to the kernel.
constexpr Int64 kMaxTransfer = Int64(1) << 30;

// The share modes of the file API become advisory locks: opening only for reading takes a
// shared lock (others may read, nobody may write), opening for writing takes an exclusive
// one, and "deny none" takes none. Cooperating opens therefore refuse one another as they
// would there; a plain read without share bits is treated as "others may read" so that
// parallel readers of one file never refuse each other.
int LockFor(Word mode) {
  if (mode == fmCreate) return LOCK_EX;
  const Word share = mode & kShareMask;
  if (share == kShareDenyNone) return 0;
  const bool read_only = (mode & kAccessMask) == fmOpenRead;
  if (read_only && (share == 0 || share == fmShareDenyWrite)) return LOCK_SH;
  return LOCK_EX;
}

// Answers 0 or the errno that made the lock fail; file systems without locks do not fail.
int TakeLock(int fd, int lock) {
  if (lock == 0) return 0;
  while (flock(fd, lock | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return EBUSY;
    return 0;
  }
  return 0;
}

std::string SystemMessage(int error) { return std::strerror(error); }

}  // namespace

TPxWideFileStream::TPxWideFileStream(const std::string& file_name, Word mode) : file_name_(file_name) {
  const bool create = mode == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT;
  } else {
    switch (mode & kAccessMask) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  auto fail = [&](int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (create) throw EFCreateError(Format("Cannot create file \"%s\". %s", file_name.c_str(), SystemMessage(error).c_str()));
    throw EFOpenError(Format("Cannot open file \"%s\". %s", file_name.c_str(), SystemMessage(error).c_str()));
  };
  do {
    fd_ = ::open(file_name.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail(errno);
  struct stat st;
  if (fstat(fd_, &st) != 0) fail(errno);
  if (S_ISDIR(st.st_mode)) fail(EISDIR);
  if (int error = TakeLock(fd_, LockFor(mode))) fail(error);
  // Truncate only once the lock is ours, so a refused create leaves the other's file whole.
  if (create && S_ISREG(st.st_mode) && st.st_size != 0 && ftruncate(fd_, 0) != 0) fail(errno);
}

TPxWideFileStream::~TPxWideFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

Int64 TPxWideFileStream::Read(void* buffer, Int64 count) {
  Int64 done = 0;
  auto* out = static_cast<Byte*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, size_t(std::min(count - done, kMaxTransfer)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 TPxWideFileStream::Write(const void* buffer, Int64 count) {
  Int64 done = 0;
  const auto* in = static_cast<const Byte*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, size_t(std::min(count - done, kMaxTransfer)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a full disk or another failure: the caller sees the short count
    done += n;
  }
  return done;
}

Int64 TPxWideFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == soCurrent) whence = SEEK_CUR;
  else if (origin == soEnd) whence = SEEK_END;
  const off_t pos = ::lseek(fd_, off_t(offset), whence);
  return pos < 0 ? -1 : Int64(pos);
}

Int64 TPxWideFileStream::Size() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return Int64(st.st_size);
  return TStream::Size();
}

void TPxWideFileStream::SetSize(Int64 size) {
  // As the platform does: the position moves to the new end.
  if (size < 0 || ::ftruncate(fd_, off_t(size)) != 0 || Seek(size, soBeginning) != size)
    throw EStreamError(Format("Cannot change the size of file \"%s\". %s", file_name_.c_str(),
                              SystemMessage(size < 0 ? EINVAL : errno).c_str()));
}

// ---- TPxTemporaryFileStream

namespace {

std::string TempFolder() {
  const char* dir = getenv("TMPDIR");
  if (dir && *dir) return dir;
  return "/tmp";
}

}  // namespace

TPxTemporaryFileStream::TPxTemporaryFileStream() {
  std::string pattern = TempFolder() + "/bwtmpXXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    throw EFCreateError(Format("Cannot create file \"%s\". %s", pattern.c_str(), SystemMessage(errno).c_str()));
  }
  ::close(fd);
  file_name_ = pattern;
  try {
    file_ = std::make_unique<TPxWideFileStream>(file_name_, fmOpenReadWrite);
  } catch (...) {
    ::unlink(file_name_.c_str());
    throw;
  }
}

TPxTemporaryFileStream::~TPxTemporaryFileStream() {
  file_.reset();
  ::unlink(file_name_.c_str());
}

Int64 TPxTemporaryFileStream::Read(void* buffer, Int64 count) { return file_->Read(buffer, count); }
Int64 TPxTemporaryFileStream::Write(const void* buffer, Int64 count) { return file_->Write(buffer, count); }
Int64 TPxTemporaryFileStream::Seek(Int64 offset, TSeekOrigin origin) { return file_->Seek(offset, origin); }
Int64 TPxTemporaryFileStream::Size() { return file_->Size(); }
void TPxTemporaryFileStream::SetSize(Int64 size) { file_->SetSize(size); }
