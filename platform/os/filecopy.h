// Copying one file in chunks with a progress routine and a cancel flag, so that a long copy
// from a slow card can report and stop. The target appears whole or not at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// What the progress routine is called for (the routine also sees the file's first call).
enum TCopyCallbackReason : uint32_t { CALLBACK_CHUNK_FINISHED = 0, CALLBACK_STREAM_SWITCH = 1 };
// What the progress routine answers.
enum TCopyProgressAnswer : uint32_t { PROGRESS_CONTINUE = 0, PROGRESS_CANCEL = 1 };

// Called after each chunk written (and once before the first with CALLBACK_STREAM_SWITCH).
using TCopyProgressRoutine =
    std::function<TCopyProgressAnswer(int64_t TotalFileSize, int64_t TotalBytesTransferred, int64_t StreamSize,
                                      int64_t StreamBytesTransferred, uint32_t dwStreamNumber,
                                      uint32_t dwCallbackReason)>;

struct TFileCopyResult {
  bool Copied = false;
  bool Cancelled = false;
  std::string Reason;  // why it failed, for the user
};

// A copy whose bytes all lie in a hidden temporary file beside its target, not yet flushed
// nor named. The device starts writing it at once, so a caller that copies many files can
// copy the next while this one reaches the disk, and commit this one after.
class TPendingCopy {
 public:
  TPendingCopy() = default;
  TPendingCopy(int fd, std::string temporary, std::string target);
  TPendingCopy(TPendingCopy&& other) noexcept;
  TPendingCopy& operator=(TPendingCopy&& other) noexcept;
  ~TPendingCopy();  // discards a copy never committed

  bool Empty() const { return fd_ < 0; }
  const std::string& Target() const { return target_; }
  // The descriptor of the temporary file, for a caller that flushes copies on another thread
  // ahead of Commit (whose own flush then finds nothing left to write).
  int Descriptor() const { return fd_; }
  // Flushes the copy to the device and renames it over the target (replacing a file of that
  // name). False with a reason on failure, when the temporary file is gone and an existing
  // target is as it was. flushed: the caller has already flushed the copy's whole file system
  // without error since the copy was written (a flush per file costs the device a cache flush
  // each).
  bool Commit(std::string& reason, bool flushed = false);
  void Discard();

 private:
  int fd_ = -1;
  std::string temporary_;
  std::string target_;
};

// The first half of CopyFileChunked: every byte of source in a temporary file beside target,
// checked against the source's size, with the source's permissions and modification time.
// On success *pending holds it; on failure or cancel nothing is left behind.
TFileCopyResult CopyFileToTemporary(const std::string& source, const std::string& target, TPendingCopy& pending,
                                    const TCopyProgressRoutine& progress = nullptr,
                                    const std::atomic<bool>* cancel = nullptr);

// Copies source to target: the bytes go to a hidden temporary file beside target, which is
// flushed to the device, checked against the source's size and only then renamed over
// target (replacing a file of that name). The source's permissions and modification time
// are kept. A cancel (through *cancel or the routine's answer) or any failure removes the
// temporary file and leaves an existing target as it was.
TFileCopyResult CopyFileChunked(const std::string& source, const std::string& target,
                                const TCopyProgressRoutine& progress = nullptr,
                                const std::atomic<bool>* cancel = nullptr);

// Flushes a file that was written through fd (unless the caller has flushed it) and renames
// temporary over target; on any failure removes temporary. Shared by every writer of a whole
// file under a temporary name.
bool CommitTemporaryFile(int fd, const std::string& temporary, const std::string& target, std::string& reason,
                         bool flushed = false);

// A private name beside target for a file on its way there: hidden, unique per process and call.
std::string TemporaryNameBeside(const std::string& target);
