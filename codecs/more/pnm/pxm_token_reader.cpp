#include "codecs/more/pnm/pxm_token_reader.h"

#include <charconv>

namespace {

// Signs stay in the word, so that "-4" is a negative (refused) number, not a 4.
bool IsTokenChar(Byte b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '-' || b == '+';
}

}  // namespace

bool TPxmTokenReader::Get(Byte& b) {
  if (at_ == len_) {
    len_ = stream_.Read(buffer_, sizeof buffer_);
    at_ = 0;
    if (len_ <= 0) {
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
  Byte b = '#';
  if (!comment_pending_) {
    do {
      if (!Get(b)) return tkEnd;
    } while (!IsTokenChar(b) && b != '#');
  }
  comment_pending_ = false;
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
  } while (Get(b) && IsTokenChar(b));
  // The byte that ends a word is taken with it; a "#" there still opens a comment.
  comment_pending_ = b == '#' && !overlong;
  return tkWord;
}

Integer PxmNumber(const std::string& text) {
  Integer value = -1;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [last, error] = std::from_chars(begin, end, value);
  return (error == std::errc() && last == end) ? value : -1;
}
