// The file a save writes: checked at once, written beside the file of that name from the
// writer's first byte on, and put in its place only by Commit, once the writer has finished.
// A writer that fails (a format whose codec is missing, an image it refuses, a full disk, a
// cancel) leaves no new file behind and an existing one whole.
#pragma once

#include <memory>
#include <string>

#include "platform/core/atomic_file.h"
#include "platform/core/stream.h"

class TPxSaveFileStream final : public TStream {
 public:
  // Raises EFCreateError "Cannot create file ..." when the file could not be created or
  // replaced (a missing folder, no permission, a folder of that name, another writer).
  explicit TPxSaveFileStream(const std::string& FileName);

  Int64 Read(void* buffer, Int64 count) override;
  // The first non-empty write creates the file; when that fails the write answers 0, so
  // the writer's checked write sets its abort flag.
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override;
  void SetSize(Int64 size) override;

  // True once the file was created.
  bool Created() const { return file_ != nullptr; }
  // Puts what was written in the named file's place, flushed to the disk. Answers 0, or the
  // error that kept it from there (the named file is then as it was): ENOSPC after a write
  // that did not take all its bytes. Nothing written replaces nothing.
  int Commit();

 private:
  bool Create();

  std::string file_name_;
  TReplacementFile replacement_;
  std::unique_ptr<TPxWideFileStream> file_;
  bool failed_ = false;
  bool short_write_ = false;
  Int64 pos_ = 0;  // until the file exists: the writer's position in the empty file
};
