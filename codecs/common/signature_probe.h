// What every content test shares: reads counted from the stream position the test was
// called at, never past the end of the stream, and the position put back afterwards
// whatever happens (a throwing stream included).
#pragma once

#include <cstring>

#include "platform/core/stream.h"
#include "platform/core/stream_reader.h"

class TSignatureProbe {
 public:
  explicit TSignatureProbe(TStream& stream)
      : reader_(stream), start_(stream.Position()) {}
  ~TSignatureProbe() {
    try {
      reader_.Stream().Seek(start_, soBeginning);
    } catch (...) {
      // A content test answers False on a failing stream; it never raises.
    }
  }
  TSignatureProbe(const TSignatureProbe&) = delete;
  TSignatureProbe& operator=(const TSignatureProbe&) = delete;

  Int64 Start() const { return start_; }
  // Bytes from the start position to the end of the stream (0 when past it).
  Int64 Available() const { return start_ < reader_.Size() ? reader_.Size() - start_ : 0; }
  TStreamReader& Reader() { return reader_; }

  // Reads count bytes found offset bytes after the start; False, and nothing read, when
  // the stream does not hold them all.
  bool ReadAt(Int64 offset, void* dest, Int64 count) {
    if (offset < 0 || count < 0 || offset > Available() || count > Available() - offset)
      return false;
    return reader_.Seek(start_ + offset) && reader_.Bytes(dest, count);
  }

 private:
  TStreamReader reader_;
  Int64 start_;
};

// Multi-byte numbers inside a header already read.
inline Word PeekLE16(const Byte* p) { return Word(p[0] | (p[1] << 8)); }
inline Word PeekBE16(const Byte* p) { return Word((p[0] << 8) | p[1]); }
inline Cardinal PeekLE32(const Byte* p) {
  return Cardinal(p[0]) | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24);
}
inline Cardinal PeekBE32(const Byte* p) {
  return (Cardinal(p[0]) << 24) | (Cardinal(p[1]) << 16) | (Cardinal(p[2]) << 8) | Cardinal(p[3]);
}
