// The library's stream over ours: reads, writes and seeks go to a TStream from the position
// it had when the bridge was made, so neither the coded data nor anything temporary touches
// the file system. The bridge never owns the stream, and the library's Close only lets go.
#pragma once

#include "codecs/more/hdphoto/hdphoto_jxr.h"
#include "platform/core/stream.h"

class TJxrStream {
 public:
  explicit TJxrStream(TStream& stream);
  TJxrStream(const TJxrStream&) = delete;
  TJxrStream& operator=(const TJxrStream&) = delete;

  WMPStream* Get() { return &ws_.ws; }
  // Bytes from the bridge's start to the stream's end.
  Int64 Bytes() const { return stream_.Size() - base_; }
  // A write the stream did not take whole happened.
  bool WriteFailed() const { return write_failed_; }

 private:
  // The library hands its callbacks the WMPStream; the bridge is found from it.
  struct Shell {
    WMPStream ws;
    TJxrStream* owner;
  };
  static TJxrStream& Of(WMPStream* me) { return *reinterpret_cast<Shell*>(me)->owner; }
  static ERR Close(WMPStream** pme);
  static Bool EOS(WMPStream* me);
  static ERR Read(WMPStream* me, void* pv, size_t cb);
  static ERR Write(WMPStream* me, const void* pv, size_t cb);
  static ERR SetPos(WMPStream* me, size_t off);
  static ERR GetPos(WMPStream* me, size_t* off);

  Shell ws_{};
  TStream& stream_;
  Int64 base_;
  bool write_failed_ = false;
};
