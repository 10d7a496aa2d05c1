#include "imageio/io/save_file_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/core/text.h"

namespace {

// 0 when an existing file may be replaced: it is no folder, we may write it, and no other
// writer or reader of ours holds it.
int CheckExisting(const std::string& name, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int error = 0;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) error = EBUSY;
    break;
  }
  ::close(fd);
  return error;
}

// 0 when a new file may be made in the folder of name.
int CheckFolder(const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(name).parent_path();
  if (folder.empty()) folder = ".";
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

TPxSaveFileStream::TPxSaveFileStream(const std::string& FileName) : file_name_(FileName), replacement_(FileName) {
  struct stat st;
  int error;
  if (FileName.empty()) error = ENOENT;
  else if (::stat(FileName.c_str(), &st) == 0) error = CheckExisting(FileName, st);
  else error = errno == ENOENT ? CheckFolder(FileName) : errno;
  if (error)
    throw EFCreateError(Format("Cannot create file \"%s\". %s", FileName.c_str(), std::strerror(error)));
}

bool TPxSaveFileStream::Create() {
  if (file_) return true;
  if (failed_) return false;
  if (replacement_.Create() != 0) {
    failed_ = true;
    return false;
  }
  try {
    file_ = std::make_unique<TPxWideFileStream>(replacement_.Name(), fmOpenReadWrite);
  } catch (const Exception&) {
    failed_ = true;
    return false;
  }
  if (pos_ != 0 && file_->Seek(pos_, soBeginning) != pos_) {
    failed_ = true;
    return false;
  }
  return true;
}

int TPxSaveFileStream::Commit() {
  if (!file_) return 0;
  if (short_write_) return ENOSPC;
  file_.reset();
  return replacement_.Commit();
}

Int64 TPxSaveFileStream::Read(void* buffer, Int64 count) {
  // Until the first write the file is the empty one the save replaces it with.
  return file_ ? file_->Read(buffer, count) : 0;
}

Int64 TPxSaveFileStream::Write(const void* buffer, Int64 count) {
  if (count <= 0) return 0;
  if (!Create()) return 0;
  const Int64 written = file_->Write(buffer, count);
  if (written != count) short_write_ = true;
  return written;
}

Int64 TPxSaveFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  if (file_) return file_->Seek(offset, origin);
  const Int64 target = origin == soCurrent ? pos_ + offset : offset;  // the empty file ends at 0
  if (target < 0) return -1;
  pos_ = target;
  return pos_;
}

Int64 TPxSaveFileStream::Size() { return file_ ? file_->Size() : 0; }

void TPxSaveFileStream::SetSize(Int64 size) {
  if (!file_ && size == 0) {
    pos_ = 0;
    return;
  }
  if (!Create()) throw EStreamError(Format("Cannot create file \"%s\".", file_name_.c_str()));
  file_->SetSize(size);
}
