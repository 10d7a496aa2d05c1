#include "codecs/more/hdphoto/hdphoto_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

TJxrStream::TJxrStream(TStream& stream) : stream_(stream), base_(stream.Position()) {
  ws_.owner = this;
  ws_.ws.Close = &TJxrStream::Close;
  ws_.ws.EOS = &TJxrStream::EOS;
  ws_.ws.Read = &TJxrStream::Read;
  ws_.ws.Write = &TJxrStream::Write;
  ws_.ws.SetPos = &TJxrStream::SetPos;
  ws_.ws.GetPos = &TJxrStream::GetPos;
}

ERR TJxrStream::Close(WMPStream** pme) {
  if (pme) *pme = nullptr;
  return WMP_errSuccess;
}

Bool TJxrStream::EOS(WMPStream* me) {
  TStream& s = Of(me).stream_;
  return s.Position() >= s.Size();
}

// The decoder reads its data in packets of a fixed size and the last one may reach past the
// end of the file, as the library's own memory stream allows: what is missing reads as zeros.
// A file that ends inside its image data is found before decoding, from the sizes its
// directory gives.
ERR TJxrStream::Read(WMPStream* me, void* pv, size_t cb) {
  if (cb > size_t(INT64_MAX)) return WMP_errBufferOverflow;
  Int64 got = 0;
  try {
    got = std::max<Int64>(Of(me).stream_.Read(pv, Int64(cb)), 0);
  } catch (...) {
    return WMP_errFileIO;
  }
  if (size_t(got) < cb) std::memset(static_cast<Byte*>(pv) + got, 0, cb - size_t(got));
  return WMP_errSuccess;
}

ERR TJxrStream::Write(WMPStream* me, const void* pv, size_t cb) {
  TJxrStream& self = Of(me);
  if (cb > size_t(INT64_MAX)) return WMP_errBufferOverflow;
  try {
    if (self.stream_.Write(pv, Int64(cb)) == Int64(cb)) return WMP_errSuccess;
  } catch (...) {
  }
  self.write_failed_ = true;
  return WMP_errFileIO;
}

ERR TJxrStream::SetPos(WMPStream* me, size_t off) {
  TJxrStream& self = Of(me);
  if (off > size_t(INT64_MAX - self.base_)) return WMP_errFileIO;
  try {
    return self.stream_.Seek(self.base_ + Int64(off), soBeginning) < 0 ? WMP_errFileIO : WMP_errSuccess;
  } catch (...) {
    return WMP_errFileIO;
  }
}

ERR TJxrStream::GetPos(WMPStream* me, size_t* off) {
  TJxrStream& self = Of(me);
  const Int64 pos = self.stream_.Position();
  if (pos < self.base_) return WMP_errFileIO;
  *off = size_t(pos - self.base_);
  return WMP_errSuccess;
}
