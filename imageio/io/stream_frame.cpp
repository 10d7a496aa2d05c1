/*
 * Builds and parses the frame, both sides using the same little-endian length.
 */
#include "imageio/io/stream_frame.h"

#include <algorithm>
#include <cstring>

// The view points into this frame's Bytes, so it must not outlive the frame.
std::string_view TStreamFrame::Tag(size_t max_chars) const {
  const auto* text = reinterpret_cast<const char*>(Bytes);
  return std::string_view(text, strnlen(text, std::min<size_t>(max_chars, sizeof Bytes)));
}

uint32_t TStreamFrame::Length() const {
  return uint32_t(Bytes[8]) | uint32_t(Bytes[9]) << 8 | uint32_t(Bytes[10]) << 16 | uint32_t(Bytes[11]) << 24;
}

TStreamFrame ReadStreamFrame(TStream& Stream) {
  TStreamFrame frame;
  frame.Start = Stream.Position();
  frame.Complete = Stream.Read(frame.Bytes, kStreamFrameSize) == kStreamFrameSize;
  return frame;
}

void MakeStreamFrame(const char* Tag, uint32_t Length, Byte (&Out)[12]) {
  std::memset(Out, 0, sizeof Out);
  std::memcpy(Out, Tag, std::min<size_t>(4, std::strlen(Tag)));
  // Lowest byte first: a length of 258 is stored as 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) Out[8 + i] = Byte(Length >> (8 * i));
}
