// Splits the text header of a PBM, PGM or PPM file into tokens: runs of non-blank bytes,
// with "#" at a token's start opening a comment that runs to the end of the line.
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

 private:
  bool Get(Byte& b);
  TStream& stream_;
  Byte buffer_[256];
  Int64 len_ = 0;
  Int64 at_ = 0;
};

// A decimal number as the header holds it; -1 when the text is not one.
Integer PxmNumber(const std::string& text);
