/*
 * Builds the shared stream operations on each stream's own Read, Write and Seek, and implements
 * two streams over memory: one owns a growable buffer, the other reads a block it does not copy.
 * Read and Write answer short counts, which ReadBuffer and WriteBuffer turn into exceptions;
 * copying, loading and saving go through these two. Both memory streams accept a position past the
 * end, where reads answer 0.
 */
#include "platform/core/stream.h"

#include <unistd.h>

#include <algorithm>
#include <new>

#include "platform/core/seek_target.h"

namespace {
constexpr Int64 kCopyChunk = 65536;

// The machine's memory in bytes, 0 where the system does not say.
Int64 MachineMemory() {
  static const Int64 bytes = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page > 0 ? Int64(pages) * Int64(page) : Int64(0);
  }();
  return bytes;
}
}  // namespace

// Moves to the end and back to measure, so the stream's position is briefly elsewhere while this
// runs.
Int64 TStream::Size() {
  const Int64 pos = Seek(0, soCurrent);
  const Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, Int64 count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, Int64 count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// A count of zero or less takes the whole source from its start; a positive one copies from where
// the source stands. For example, 150000 bytes go as 65536, 65536 and 18928. If a chunk fails,
// those before it stay written.
Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  if (count <= 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<Byte> chunk(size_t(std::min(count, kCopyChunk)));
  Int64 left = count;
  while (left > 0) {
    const Int64 n = std::min(left, kCopyChunk);
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

// ---- TMemoryStream

Int64 TMemoryStream::Read(void* buffer, Int64 count) {
  const Int64 size = Int64(data_.size());
  if (count <= 0 || pos_ >= size) return 0;
  const Int64 n = std::min(count, size - pos_);
  std::memcpy(buffer, data_.data() + pos_, size_t(n));
  pos_ += n;
  return n;
}

Int64 TMemoryStream::Write(const void* buffer, Int64 count) {
  if (count <= 0) return 0;
  Int64 end;
  if (__builtin_add_overflow(pos_, count, &end)) return 0;
  // When the position lies past the end, the resize also fills the gap before it with zeros.
  if (end > Int64(data_.size())) {
    try {
      // Grows by at least half, so that many small writes do not each move the data: from a
      // capacity of 1000, a write ending at 1001 reserves 1500, one ending at 4000 reserves 4000.
      if (end > Int64(data_.capacity())) data_.reserve(size_t(std::max(end, Int64(data_.capacity()) * 3 / 2)));
      data_.resize(size_t(end));
    } catch (const std::bad_alloc&) {
      return 0;
    } catch (const std::length_error&) {
      return 0;
    }
  }
  std::memcpy(data_.data() + pos_, buffer, size_t(count));
  pos_ = end;
  return count;
}

Int64 TMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  const Int64 target = SeekTarget(offset, origin, pos_, Int64(data_.size()));
  if (target < 0) return -1;
  pos_ = target;
  return pos_;
}

void TMemoryStream::SetSize(Int64 size) {
  if (size < 0) throw EStreamError("Stream size cannot be negative");
  try {
    data_.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Out of memory");
  }
  // Shrinking pulls the position back to the new end; growing leaves it alone.
  if (pos_ > size) pos_ = size;
}

bool TMemoryStream::Reserve(Int64 bytes) {
  // Room beyond the machine's memory is never there; it is refused before it is asked for,
  // as an allocator under a memory checker ends the program instead of failing the request.
  const Int64 memory = MachineMemory();
  if (memory > 0 && bytes > memory) return false;
  try {
    if (bytes > 0) data_.reserve(size_t(bytes));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const Int64 size = source.Size();
  // The old contents give way before the read, so a source that falls short throws with the buffer
  // already resized.
  SetSize(size);
  pos_ = 0;
  source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::LoadFromFile(const std::string& file_name) {
  TPxWideFileStream file(file_name, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(data_.data(), Int64(data_.size())); }

void TMemoryStream::SaveToFile(const std::string& file_name) {
  TPxWideFileStream file(file_name, fmCreate);
  SaveToStream(file);
}

std::vector<Byte> TMemoryStream::Release() {
  std::vector<Byte> out = std::move(data_);
  // Leaves the stream empty and usable after its buffer has moved to the caller.
  data_ = {};
  pos_ = 0;
  return out;
}

// ---- TPxMemStream

TPxMemStream::TPxMemStream(const void* data, Int64 size)
    : data_(static_cast<const Byte*>(data)), size_(data ? std::max<Int64>(size, 0) : 0) {}

Int64 TPxMemStream::Read(void* buffer, Int64 count) {
  if (count <= 0 || pos_ >= size_) return 0;
  const Int64 n = std::min(count, size_ - pos_);
  std::memcpy(buffer, data_ + pos_, size_t(n));
  pos_ += n;
  return n;
}

// Answering 0 makes WriteBuffer throw for any count but 0.
Int64 TPxMemStream::Write(const void*, Int64) { return 0; }

Int64 TPxMemStream::Seek(Int64 offset, TSeekOrigin origin) {
  const Int64 target = SeekTarget(offset, origin, pos_, size_);
  if (target < 0) return -1;
  pos_ = target;
  return pos_;
}
