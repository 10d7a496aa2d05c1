// Whole-file reads and replacements that another process never sees half done, and a lock
// that processes sharing one file take around read-modify-write.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class TStream;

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

// A new file that takes an old one's place only once it is complete. Create makes it beside
// the old file (so that the rename stays on one file system) under a name of its own; the
// caller writes it by that name and closes it; Commit flushes it to the disk and renames it
// over the old file, keeping the old file's permissions. Where the old name is a link, the
// file it leads to is replaced and the link stays. Without Commit the new file is removed
// when this goes, and the old one is as it was. A name that is no plain file (a device such
// as /dev/null, a pipe) is written where it is: there is nothing beside it to rename.
class TReplacementFile {
 public:
  explicit TReplacementFile(const std::string& link_or_file);
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // Answers 0, or the error that kept the new file from being made (EACCES for a folder that
  // may not be written).
  int Create();
  // The new file's name, once it was made.
  const std::string& Name() const { return temp_; }
  // Answers 0, or the error that kept the new file from taking the old one's place (the new
  // file then goes when this does).
  int Commit();

 private:
  std::string target_;
  std::string temp_;
  bool in_place_ = false;
  bool committed_ = false;
};

// Writes a file through write, into a new file beside file_name that then takes its place.
// Raises EFCreateError "Cannot create file ..." when the new file cannot be made or put in
// place, and passes on what write raises; the old file is then as it was.
void WriteFileReplacing(const std::string& file_name, const std::function<void(TStream& file)>& write);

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
