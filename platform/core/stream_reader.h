// The one way codecs read file data: every read says whether it got all its bytes, and
// every length taken from a file is checked against what the stream still holds before it
// sizes an allocation. A failed read leaves the value 0 and marks the reader failed, so a
// run of reads can be checked once at its end.
#pragma once

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/stream.h"

class TStreamReader {
 public:
  // The stream's size is taken once: readers do not grow while they are read.
  explicit TStreamReader(TStream& stream)
      : stream_(stream), buffered_(dynamic_cast<TPxBufferedReadStream*>(&stream)), size_(stream.Size()) {}

  TStream& Stream() { return stream_; }
  Int64 Size() const { return size_; }
  Int64 Position() { return stream_.Position(); }
  bool Failed() const { return failed_; }
  bool Ok() const { return !failed_; }

  // Bytes between the position and the end; 0 when the position is past the end.
  Int64 Remaining() {
    const Int64 pos = stream_.Position();
    return pos < 0 || pos >= size_ ? 0 : size_ - pos;
  }
  // Whether count more bytes can be read.
  bool Has(Int64 count) { return count >= 0 && count <= Remaining(); }

  bool Seek(Int64 pos) { return Check(pos >= 0 && pos <= size_ && stream_.Seek(pos, soBeginning) == pos); }
  bool Skip(Int64 count) { return Check(Has(count) && stream_.Seek(count, soCurrent) >= 0); }

  bool Bytes(void* dest, Int64 count) {
    if (count <= 0) return Check(count == 0);
    // Over the buffered reader the read is inlined: decoders pull most fields through it.
    const Int64 got = buffered_ ? buffered_->Read(dest, count) : stream_.Read(dest, count);
    if (got == count) return true;
    std::memset(dest, 0, size_t(count));
    return Check(false);
  }

  // Reads count bytes into out; the count is checked against Remaining() first, so a
  // corrupt length never allocates more than the file holds.
  template <class Container>
  bool Block(Container& out, Int64 count) {
    static_assert(sizeof(typename Container::value_type) == 1);
    if (!Has(count)) {
      out.clear();
      return Check(false);
    }
    out.clear();  // growing from empty allocates exactly count and copies nothing
    out.resize(size_t(count));
    if (Bytes(out.data(), count)) return true;
    out.clear();
    return false;
  }

  template <class T> bool LE(T& v) { return Get<T, std::endian::little>(v); }
  template <class T> bool BE(T& v) { return Get<T, std::endian::big>(v); }

  bool U8(uint8_t& v) { return Bytes(&v, 1); }
  bool U16LE(uint16_t& v) { return LE(v); }
  bool U16BE(uint16_t& v) { return BE(v); }
  bool U32LE(uint32_t& v) { return LE(v); }
  bool U32BE(uint32_t& v) { return BE(v); }

 private:
  bool Check(bool ok) {
    if (!ok) failed_ = true;
    return ok;
  }

  template <class T, std::endian order>
  bool Get(T& v) {
    static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t,
              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U raw;
    if (!Bytes(&raw, sizeof raw)) {
      v = T(0);
      return false;
    }
    if constexpr (order != std::endian::native && sizeof(T) > 1) {
      if constexpr (sizeof(T) == 2) raw = __builtin_bswap16(raw);
      else if constexpr (sizeof(T) == 4) raw = __builtin_bswap32(raw);
      else raw = __builtin_bswap64(raw);
    }
    std::memcpy(&v, &raw, sizeof v);
    return true;
  }

  TStream& stream_;
  TPxBufferedReadStream* buffered_;
  Int64 size_;
  bool failed_ = false;
};
