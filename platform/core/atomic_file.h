// Whole-file reads and replacements that another process never sees half done, and a lock
// that processes sharing one file take around read-modify-write.
#pragma once

#include <cstddef>
#include <string>

// Answers 0, or the error that kept the file from being read (ENOENT when it is missing,
// EISDIR for a folder); contents is then empty.
int ReadWholeFile(const std::string& file_name, std::string& contents);

// Writes contents to a new file beside file_name and renames it over file_name, keeping
// the old file's permissions; where file_name is a link, the file it leads to is replaced
// and the link stays. Answers False, leaving the old file as it was, on any
// failure (a missing folder, a full disk).
bool ReplaceFileAtomically(const std::string& file_name, const std::string& contents);
// The same for a block of bytes; answers 0, or the error (errno) that kept the file from
// being replaced: EACCES for a folder that may not be written, ENOSPC for a full disk.
int ReplaceFileContents(const std::string& file_name, const void* data, size_t size);

// Flushes a closed file's data to the disk (before it is renamed into place, or before its
// source is removed); False when it cannot be opened or flushed.
bool FlushFileToDisk(const std::string& file_name);

// Holds an exclusive lock on "<file_name>.lock" for its lifetime (waiting for it). The
// lock file stays in place: deleting it would let two processes lock different files.
class TFileLock {
 public:
  explicit TFileLock(const std::string& file_name);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;
  bool Locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
