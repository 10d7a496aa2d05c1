/*
 * Turns UTF-8 keys into PNG keywords: the key is converted to Latin-1, then filtered byte by byte,
 * each gap being held back until another usable byte follows.
 */
#include "codecs/photo/png/png_text.h"

#include "platform/core/text.h"

namespace {
bool IsKeywordByte(unsigned char c) { return (c > 32 && c <= 126) || c >= 161; }
}  // namespace

std::string PngKeyword(const std::string& utf8_key) {
  const std::string latin1 = Utf8ToLatin1(utf8_key);
  std::string key;
  bool pending_space = false;
  for (const unsigned char c : latin1) {
    if (!IsKeywordByte(c)) {
      // Unusable bytes before the first kept one leave no space.
      pending_space = !key.empty();
      continue;
    }
    if (pending_space) {
      if (key.size() >= 78) break;  // a space with nothing after it would trail
      key.push_back(' ');
      pending_space = false;
    }
    if (key.size() >= 79) break;
    key.push_back(char(c));
  }
  return key;
}
