// Splits the text header of a PBM, PGM or PPM file into tokens: runs of letters, digits
// and signs, any other byte a separator, and "#" opening a comment that runs to the end of
// the line.
#pragma once

#include <string>

#include "platform/core/stream.h"

class TPxmTokenReader {
 public:
  // Tokens longer than this are cut and flagged: no magic or number is that long.
  static constexpr size_t kMaxTokenLength = 64;

  explicit TPxmTokenReader(TStream& stream) : stream_(stream) {}

  enum TTokenKind { tkEnd, tkComment, tkWord };
  // The next token; its text (without the "#" for a comment) in text. A word longer than
  // kMaxTokenLength sets overlong.
  TTokenKind Next(std::string& text, bool& overlong);
  // Bytes taken from the stream beyond the last token: a reader that goes on with a
  // binary raster steps the stream back by this many first.
  Int64 ReadAhead() const { return len_ - at_; }

 private:
  bool Get(Byte& b);
  TStream& stream_;
  Byte buffer_[256];
  Int64 len_ = 0;
  Int64 at_ = 0;
  bool comment_pending_ = false;
};

// A decimal number as the header holds it; -1 when the text is not one.
Integer PxmNumber(const std::string& text);
