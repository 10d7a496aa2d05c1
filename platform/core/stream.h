// Byte streams with the semantics the codecs rely on: Read and Write may move fewer bytes
// than asked and say so; ReadBuffer and WriteBuffer raise on a short transfer. Positions
// are 64-bit.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/types.h"

enum TSeekOrigin : uint8_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File open modes, as numbers that stored code and callers use.
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmCreate = 0xFF00;

class TStream {
 public:
  virtual ~TStream() = default;

  // Moves at most count bytes and answers how many moved (0 at the end, or on failure).
  virtual Int64 Read(void* buffer, Int64 count) = 0;
  virtual Int64 Write(const void* buffer, Int64 count) = 0;
  // Answers the new position. A target before the start (or beyond 64 bits) leaves the
  // position where it was and answers -1; a target past the end is allowed.
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;
  virtual Int64 Size();
  // Streams that cannot change their size raise EStreamError.
  virtual void SetSize(Int64 size);

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 pos) { Seek(pos, soBeginning); }

  // Raise EReadError "Stream read error" / EWriteError "Stream write error" when short.
  void ReadBuffer(void* buffer, Int64 count);
  void WriteBuffer(const void* buffer, Int64 count);
  // Copies count bytes from source's position; count 0 copies the whole source from its
  // start. Raises on a short transfer. Answers the bytes copied.
  Int64 CopyFrom(TStream& source, Int64 count);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override { return Int64(data_.size()); }
  void SetSize(Int64 size) override;

  Byte* Memory() { return data_.data(); }
  const Byte* Memory() const { return data_.data(); }
  void Clear();
  // Room for Bytes without moving the contents again as writes grow them; a stream whose
  // final size is about known is then written in one block. Answers False when the
  // memory is not there (the stream still grows as before).
  bool Reserve(Int64 bytes);
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& file_name);
  void SaveToStream(TStream& dest);
  void SaveToFile(const std::string& file_name);
  // The contents, moved out; the stream is left empty.
  std::vector<Byte> Release();

 private:
  std::vector<Byte> data_;
  Int64 pos_ = 0;
};

// A file stream over a UTF-8 path. Modes: fmOpenRead|fmShareDenyWrite (32, others may
// read too), fmCreate ($FF00, create or truncate, unshared), fmOpenReadWrite (2,
// unshared); sharing is enforced among our own opens with advisory locks. Fails with EFOpenError
// "Cannot open file \"%s\". %s" or EFCreateError "Cannot create file \"%s\". %s", the
// second text being the system's message. A write that hits a full disk moves fewer bytes.
class TPxWideFileStream : public TStream {
 public:
  TPxWideFileStream(const std::string& file_name, Word mode);
  ~TPxWideFileStream() override;
  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override;
  void SetSize(Int64 size) override;
  const std::string& FileName() const { return file_name_; }
  int Handle() const { return fd_; }

 private:
  std::string file_name_;
  int fd_ = -1;
};

// Read-only buffering over another stream (8,192 bytes; JPEG reading uses 65,536). With
// relative positions, position 0 is the source's position when the buffer was made.
// The source must outlive it; on destruction the source is left just after the bytes
// that were consumed.
class TPxBufferedReadStream final : public TStream {
 public:
  explicit TPxBufferedReadStream(TStream& source, int buffer_size = 8192, bool relative = false);
  ~TPxBufferedReadStream() override;
  // Inline so that decoders reading a few bytes at a time stay in the buffer without a call.
  Int64 Read(void* buffer, Int64 count) override {
    const Int64 offset = pos_ - buf_start_;
    if (offset >= 0 && count >= 0 && count <= buf_len_ - offset) {
      if (count == 1) *static_cast<Byte*>(buffer) = buffer_[size_t(offset)];
      else std::memcpy(buffer, buffer_.data() + offset, size_t(count));
      pos_ += count;
      return count;
    }
    return ReadSlow(buffer, count);
  }
  // One byte; answers False at the end of the source.
  bool ReadByte(Byte& b) {
    const Int64 offset = pos_ - buf_start_;
    if (offset >= 0 && offset < buf_len_) {
      b = buffer_[size_t(offset)];
      ++pos_;
      return true;
    }
    return ReadSlow(&b, 1) == 1;
  }
  Int64 Write(const void* buffer, Int64 count) override;  // answers 0
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override;
  // The stream read through, and its position of our position 0.
  TStream& Source() const { return source_; }
  Int64 SourceBase() const { return base_; }

 private:
  Int64 ReadSlow(void* buffer, Int64 count);
  bool Fill();
  TStream& source_;
  Int64 base_ = 0;        // source position of our position 0
  Int64 buf_start_ = 0;   // source position of buffer_[0]
  Int64 buf_len_ = 0;
  Int64 pos_ = 0;         // absolute source position of the next byte
  Int64 size_ = -1;       // source size, read once
  std::vector<Byte> buffer_;
};

// Write buffering over another stream (8,192 bytes); flushed on Seek, Size, Read and
// destruction. Call Flush before freeing it to learn whether the last bytes arrived.
class TPxBufferedWriteStream : public TStream {
 public:
  explicit TPxBufferedWriteStream(TStream& dest, int buffer_size = 8192);
  ~TPxBufferedWriteStream() override;
  Int64 Read(void* buffer, Int64 count) override;  // flushes, then reads from dest
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override;
  void SetSize(Int64 size) override;
  // Answers False when the destination took fewer bytes than it was handed. After such a
  // failure every later Write answers 0, so the writer learns of it through WriteBuffer
  // even when the lost bytes were accepted by an earlier call.
  bool Flush();

 private:
  TStream& dest_;
  std::vector<Byte> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

// Read-only view of the caller's memory; no copy is made, the memory must outlive it.
class TPxMemStream : public TStream {
 public:
  TPxMemStream(const void* data, Int64 size);
  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;  // answers 0
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override { return size_; }
  const Byte* Memory() const { return data_; }

 private:
  const Byte* data_;
  Int64 size_;
  Int64 pos_ = 0;
};

// A read/write file in the temporary folder, deleted when the stream is freed.
class TPxTemporaryFileStream : public TStream {
 public:
  TPxTemporaryFileStream();
  ~TPxTemporaryFileStream() override;
  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override;
  void SetSize(Int64 size) override;
  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
  std::unique_ptr<TPxWideFileStream> file_;
};
