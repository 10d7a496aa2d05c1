/*
 * Puts a memory buffer between a caller and another stream, one class for reading and one for
 * writing. The reader keeps its own position and moves the source only when it needs bytes, so the
 * buffer is a window on the source starting at buf_start_. The writer collects bytes until they no
 * longer fit, and empties the buffer before any operation that depends on the destination's real
 * contents.
 */
#include <algorithm>

#include "platform/core/seek_target.h"
#include "platform/core/stream.h"

// ---- TPxBufferedReadStream

TPxBufferedReadStream::TPxBufferedReadStream(TStream& source, int buffer_size, bool relative)
    : source_(source), buffer_(size_t(std::max(buffer_size, 16))) {
  // pos_ counts in the source's own positions, while callers see pos_ - base_. With relative set
  // and the source at 100, the reported position starts at 0.
  pos_ = std::max<Int64>(source_.Position(), 0);
  buf_start_ = pos_;
  if (relative) base_ = pos_;
}

TPxBufferedReadStream::~TPxBufferedReadStream() {
  try {
    // Reading ahead left the source beyond what was consumed, so it is put back to where the
    // reader's caller stopped.
    source_.Seek(pos_, soBeginning);
  } catch (...) {
    // a destructor cannot report; the source simply stays where the last fill left it
  }
}

bool TPxBufferedReadStream::Fill() {
  buf_start_ = pos_;
  // The window is emptied first, so a failed seek or read leaves no old bytes that seem to belong
  // to pos_.
  buf_len_ = 0;
  if (source_.Seek(pos_, soBeginning) != pos_) return false;
  buf_len_ = std::max<Int64>(source_.Read(buffer_.data(), Int64(buffer_.size())), 0);
  return buf_len_ > 0;
}

Int64 TPxBufferedReadStream::ReadSlow(void* buffer, Int64 count) {
  if (count <= 0) return 0;
  auto* out = static_cast<Byte*>(buffer);
  Int64 done = 0;
  // What the buffer still holds first.
  const Int64 offset = pos_ - buf_start_;
  if (offset >= 0 && offset < buf_len_) {
    const Int64 n = std::min(count, buf_len_ - offset);
    std::memcpy(out, buffer_.data() + offset, size_t(n));
    pos_ += n;
    done = n;
  }
  const Int64 capacity = Int64(buffer_.size());
  // With a capacity of 16, 4 bytes still buffered and 10 wanted, 4 are copied above, Fill fetches
  // up to 16 more and 6 of those are taken.
  while (done < count) {
    const Int64 left = count - done;
    if (left >= capacity) {
      // Large reads go straight to the caller's memory.
      if (source_.Seek(pos_, soBeginning) != pos_) break;
      const Int64 n = source_.Read(out + done, left);
      if (n <= 0) break;
      pos_ += n;
      done += n;
      buf_len_ = 0;
      continue;
    }
    if (!Fill()) break;
    const Int64 n = std::min(left, buf_len_);
    std::memcpy(out + done, buffer_.data(), size_t(n));
    pos_ += n;
    done += n;
  }
  return done;
}

Int64 TPxBufferedReadStream::Write(const void*, Int64) { return 0; }

Int64 TPxBufferedReadStream::Seek(Int64 offset, TSeekOrigin origin) {
  if (origin == soCurrent && offset == 0) return pos_ - base_;
  const Int64 target = SeekTarget(offset, origin, pos_ - base_, origin == soEnd ? Size() : 0);
  if (target < 0) return -1;
  // Only the position changes; a target still inside the window is then served without touching
  // the source.
  pos_ = base_ + target;
  return target;
}

Int64 TPxBufferedReadStream::Size() {
  // The source is asked once and the answer kept, so later growth of the source is not seen.
  if (size_ < 0) size_ = std::max<Int64>(source_.Size(), 0);
  return std::max<Int64>(size_ - base_, 0);
}

// ---- TPxBufferedWriteStream

TPxBufferedWriteStream::TPxBufferedWriteStream(TStream& dest, int buffer_size)
    : dest_(dest), buffer_(size_t(std::max(buffer_size, 16))) {}

// The result of this last Flush is lost; a caller that must know whether the bytes arrived calls
// Flush itself first.
TPxBufferedWriteStream::~TPxBufferedWriteStream() { Flush(); }

bool TPxBufferedWriteStream::Flush() {
  if (used_ == 0) return !failed_;
  const Int64 n = dest_.Write(buffer_.data(), Int64(used_));
  // A failure is permanent: from here on Flush answers false and Write takes nothing, so no later
  // bytes land after a gap.
  if (n != Int64(used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

Int64 TPxBufferedWriteStream::Write(const void* buffer, Int64 count) {
  if (failed_ || count <= 0) return 0;
  const size_t capacity = buffer_.size();
  if (Int64(capacity - used_) >= count) {
    std::memcpy(buffer_.data() + used_, buffer, size_t(count));
    used_ += size_t(count);
    return count;
  }
  // Pending bytes go out first to keep the order. With a capacity of 16 and 10 used, 6 more still
  // fit, 7 cause a flush and are then buffered, and 20 go straight to dest_ after the flush.
  if (!Flush()) return 0;
  if (count >= Int64(capacity)) {
    const Int64 n = dest_.Write(buffer, count);
    if (n != count) failed_ = true;
    return std::max<Int64>(n, 0);
  }
  std::memcpy(buffer_.data(), buffer, size_t(count));
  used_ = size_t(count);
  return count;
}

Int64 TPxBufferedWriteStream::Read(void* buffer, Int64 count) {
  Flush();
  return dest_.Read(buffer, count);
}

Int64 TPxBufferedWriteStream::Seek(Int64 offset, TSeekOrigin origin) {
  if (origin == soCurrent && offset == 0) {
    const Int64 pos = dest_.Position();
    // Asking for the position does not force a flush: dest_ at 100 with 10 bytes pending answers
    // 110.
    return pos < 0 ? pos : pos + Int64(used_);
  }
  Flush();
  return dest_.Seek(offset, origin);
}

Int64 TPxBufferedWriteStream::Size() {
  Flush();
  return dest_.Size();
}

void TPxBufferedWriteStream::SetSize(Int64 size) {
  Flush();
  dest_.SetSize(size);
}
