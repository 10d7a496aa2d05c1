// The 12-byte frame that stream saves put in front of JPEG, TIFF and PCX data when the I/O
// object's StreamHeaders is on, so that several images can follow one another in one
// stream: a four-character tag, a zero dword, the little-endian length of the data after
// the frame.
#pragma once

#include <string_view>

#include "platform/core/stream.h"
#include "platform/core/types.h"

constexpr Int64 kStreamFrameSize = 12;

struct TStreamFrame {
  Int64 Start = 0;      // where the frame begins
  Byte Bytes[12] = {};  // as read
  bool Complete = false;  // all 12 bytes were there

  // The tag as content detection reads it: the text up to the first zero byte, at most
  // max_chars characters.
  std::string_view Tag(size_t max_chars = 5) const;
  uint32_t Length() const;
  // Just after the framed data.
  Int64 End() const { return Start + kStreamFrameSize + Int64(Length()); }
};

// Reads the 12 bytes at the stream's position; the stream stands after what was read.
TStreamFrame ReadStreamFrame(TStream& Stream);

// The frame's 12 bytes for a tag and a data length.
void MakeStreamFrame(const char* Tag, uint32_t Length, Byte (&Out)[12]);
