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

// Copies source to target: the bytes go to a hidden temporary file beside target, which is
// flushed to the device, checked against the source's size and only then renamed over
// target (replacing a file of that name). The source's permissions and modification time
// are kept. A cancel (through *cancel or the routine's answer) or any failure removes the
// temporary file and leaves an existing target as it was.
TFileCopyResult CopyFileChunked(const std::string& source, const std::string& target,
                                const TCopyProgressRoutine& progress = nullptr,
                                const std::atomic<bool>* cancel = nullptr);

// Flushes a file that was written through fd and renames temporary over target; on any
// failure removes temporary. Shared by every writer of a whole file under a temporary name.
bool CommitTemporaryFile(int fd, const std::string& temporary, const std::string& target, std::string& reason);

// A private name beside target for a file on its way there: hidden, unique per process and call.
std::string TemporaryNameBeside(const std::string& target);
