/*
 * Reads the stream through a 256-byte buffer and cuts it at blanks; a "#" inside a word stays part
 * of that word.
 */
#include "codecs/more/pxm/pxm_token_reader.h"

#include <charconv>

namespace {

bool IsBlank(Byte b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f'; }

}  // namespace

bool TPxmTokenReader::Get(Byte& b) {
  if (at_ == len_) {
    len_ = stream_.Read(buffer_, sizeof buffer_);
    at_ = 0;
    if (len_ <= 0) {
      // Keeps len_ equal to at_, so a later call asks the stream again instead of reading stale
      // bytes.
      len_ = 0;
      return false;
    }
  }
  b = buffer_[at_++];
  return true;
}

TPxmTokenReader::TTokenKind TPxmTokenReader::Next(std::string& text, bool& overlong) {
  text.clear();
  overlong = false;
  Byte b = 0;
  do {
    if (!Get(b)) return tkEnd;
  } while (IsBlank(b));
  if (b == '#') {
    while (Get(b) && b != '\n' && b != '\r') text += char(b);
    return tkComment;
  }
  do {
    if (text.size() == kMaxTokenLength) {
      overlong = true;
      break;
    }
    text += char(b);
  } while (Get(b) && !IsBlank(b));
  // The blank that ended the word is already consumed.
  return tkWord;
}

Integer PxmNumber(const std::string& text) {
  Integer value = -1;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [last, error] = std::from_chars(begin, end, value);
  // "12a" stops before the end and an overflow sets the error, so both give -1.
  return (error == std::errc() && last == end) ? value : -1;
}
