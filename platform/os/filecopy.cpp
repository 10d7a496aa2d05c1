/*
 * Copies a file by writing a temporary one beside the target and renaming it into place.
 * CopyFileToTemporary does the writing and hands the open descriptor and the name to a
 * TPendingCopy; Commit then renames, while dropping or overwriting the object uncommitted deletes
 * the temporary. CopyFileChunked runs both steps in a row. Progress and cancellation are asked
 * between chunks, so neither interrupts a chunk or the commit.
 */
#include "platform/os/filecopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

// Large enough that the kernel copies at full speed, small enough that a cancel is felt
// within a fraction of a second on a slow card.
constexpr int64_t kChunkBytes = 8 << 20;

std::string ErrorText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Owns a descriptor, with -1 for none. Close may be repeated, and gives the system's result so
// that a late write error can still be reported.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  int Close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// One chunk from in to out: in the kernel where the file systems allow it, else through a
// buffer. Answers the bytes copied (0 at the end of the source) or -1 with errno set.
int64_t CopyChunk(int in, int out, int64_t want, bool& kernel_copy, std::vector<char>& buffer) {
  if (kernel_copy) {
    // Null offsets make the kernel use and advance both file positions, so read and write can
    // carry on from there when a later call is refused.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(want), 0);
    if (n >= 0) return n;
    // These errors mean the kernel cannot copy between this pair; kernel_copy then stays false,
    // and later chunks go straight to the buffer.
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) return -1;
    kernel_copy = false;
  }
  if (buffer.empty()) buffer.resize(size_t(std::min<int64_t>(kChunkBytes, 1 << 20)));
  int64_t done = 0;
  while (done < want) {
    // The buffer is 1 MiB, so a chunk of 8 MiB takes at least eight reads; the cap at want - done
    // keeps the chunk from running over.
    const ssize_t got = ::read(in, buffer.data(), size_t(std::min<int64_t>(want - done, int64_t(buffer.size()))));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    for (ssize_t written = 0; written < got;) {
      const ssize_t w = ::write(out, buffer.data() + written, size_t(got - written));
      if (w < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      written += w;
    }
    done += got;
  }
  return done;
}

}  // namespace

// "/photos/a.jpg" in process 812 gives "/photos/.a.jpg.812-0.part" if it is the first name made.
// The same folder keeps the rename inside one file system, and the counter keeps simultaneous
// copies in a process apart.
std::string TemporaryNameBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path path(target);
  return (path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                std::to_string(counter++) + ".part"))
      .string();
}

// Flushes before renaming, unless the caller says it has, so the target's name does not come to
// stand for bytes not yet on the disk. A failure removes the temporary; fd stays open for the
// caller to close.
bool CommitTemporaryFile(int fd, const std::string& temporary, const std::string& target, std::string& reason,
                         bool flushed) {
  bool ok = true;
  if (!flushed && ::fsync(fd) != 0) {
    reason = ErrorText("Cannot flush \"" + target + "\"", errno);
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    reason = ErrorText("Cannot write \"" + target + "\"", errno);
    ok = false;
  }
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

TPendingCopy::TPendingCopy(int fd, std::string temporary, std::string target)
    : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {
  // Start the write-back now; Commit's flush then mostly waits for what is already on its way.
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// The source gets -1, so its destructor neither closes the descriptor nor deletes the file now
// owned here.
TPendingCopy::TPendingCopy(TPendingCopy&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), temporary_(std::move(other.temporary_)), target_(std::move(other.target_)) {}

TPendingCopy& TPendingCopy::operator=(TPendingCopy&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    temporary_ = std::move(other.temporary_);
    target_ = std::move(other.target_);
  }
  return *this;
}

TPendingCopy::~TPendingCopy() { Discard(); }

void TPendingCopy::Discard() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  ::unlink(temporary_.c_str());
}

bool TPendingCopy::Commit(std::string& reason, bool flushed) {
  if (fd_ < 0) {
    reason = "Nothing was copied to \"" + target_ + "\"";
    return false;
  }
  // Giving up fd_ first leaves the object empty whatever happens next, so a second Commit fails
  // and Discard does nothing.
  TFd out(std::exchange(fd_, -1));
  if (!CommitTemporaryFile(out.get(), temporary_, target_, reason, flushed)) return false;
  if (out.Close() != 0) {
    reason = ErrorText("Cannot write \"" + target_ + "\"", errno);
    return false;
  }
  return true;
}

TFileCopyResult CopyFileToTemporary(const std::string& source, const std::string& target, TPendingCopy& pending,
                                    const TCopyProgressRoutine& progress, const std::atomic<bool>* cancel) {
  pending.Discard();
  TFileCopyResult result;
  TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat source_stat {};
  if (in.get() < 0 || ::fstat(in.get(), &source_stat) != 0) {
    result.Reason = ErrorText("Cannot read \"" + source + "\"", errno);
    return result;
  }
  if (!S_ISREG(source_stat.st_mode)) {
    result.Reason = "\"" + source + "\" is not a file";
    return result;
  }
  ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  const int64_t size = source_stat.st_size;
  const std::string temporary = TemporaryNameBeside(target);
  TFd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, source_stat.st_mode & 07777));
  if (out.get() < 0) {
    result.Reason = ErrorText("Cannot create \"" + target + "\"", errno);
    return result;
  }
  // Callers build reason before this runs, so closing and unlinking cannot change the errno it was
  // made from.
  auto fail = [&](std::string reason, bool cancelled) {
    out.Close();
    ::unlink(temporary.c_str());
    result.Reason = std::move(reason);
    result.Cancelled = cancelled;
    return result;
  };
  auto ask = [&](int64_t done, uint32_t reason) {
    if (cancel && *cancel) return false;
    return !progress || progress(size, done, size, done, 1, reason) == PROGRESS_CONTINUE;
  };

  if (!ask(0, CALLBACK_STREAM_SWITCH)) return fail("The copy was cancelled", true);
  bool kernel_copy = true;
  std::vector<char> buffer;
  int64_t done = 0;
  // A short count is not the end, only 0 is: 20 MiB may come as 8, 8, 4 and then 0.
  for (;;) {
    const int64_t n = CopyChunk(in.get(), out.get(), kChunkBytes, kernel_copy, buffer);
    if (n < 0) return fail(ErrorText("Cannot copy \"" + source + "\"", errno), false);
    if (n == 0) break;
    done += n;
    if (!ask(done, CALLBACK_CHUNK_FINISHED)) return fail("The copy was cancelled", true);
  }
  // A source that changed size under the copy (a card pulled, a file still being written)
  // is not a whole photo.
  struct stat written {};
  if (done != size || ::fstat(out.get(), &written) != 0 || written.st_size != size)
    return fail("\"" + source + "\" changed while it was copied", false);

  // Set after the last write, which would itself change the modification time.
  const struct timespec times[2] = {source_stat.st_atim, source_stat.st_mtim};
  ::futimens(out.get(), times);
  pending = TPendingCopy(out.Release(), temporary, target);
  result.Copied = true;
  return result;
}

TFileCopyResult CopyFileChunked(const std::string& source, const std::string& target,
                                const TCopyProgressRoutine& progress, const std::atomic<bool>* cancel) {
  TPendingCopy pending;
  TFileCopyResult result = CopyFileToTemporary(source, target, pending, progress, cancel);
  // Commit fills in Reason when it fails, so only Copied needs correcting.
  if (result.Copied && !pending.Commit(result.Reason)) result.Copied = false;
  return result;
}
