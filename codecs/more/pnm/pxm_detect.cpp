/*
 * Pulls words from a TPxmTokenReader until the header is complete or a check fails, looking at the
 * magic first, so most other data is refused at its first word. Too few words leave width or
 * height at -1, which the final test refuses.
 */
#include "codecs/more/pnm/pxm_detect.h"

#include "codecs/more/pnm/pxm_token_reader.h"
#include "codecs/common/signature_probe.h"

namespace {

constexpr int kMaxTokens = 501;

}  // namespace

Boolean IsPxmStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  TPxmTokenReader tokens(Stream);
  std::string text;
  bool overlong = false;
  char magic = 0;
  Integer width = -1;
  Integer height = -1;
  int words = 0;
  for (int read = 0; read < kMaxTokens; ++read) {
    const auto kind = tokens.Next(text, overlong);
    if (kind == TPxmTokenReader::tkEnd) break;
    if (kind == TPxmTokenReader::tkComment) continue;
    // An overlong text holds only its first 64 characters, so it is not parsed.
    const Integer value = overlong ? -1 : PxmNumber(text);
    switch (words++) {
      case 0:
        if (text.size() != 2 || text[0] != 'P' || text[1] < '1' || text[1] > '6') return false;
        magic = text[1];
        break;
      case 1: width = value; break;
      case 2: height = value; break;
    }
    // The bitmaps have no maximum value: their header ends with the height.
    const int header_words = (magic == '1' || magic == '4') ? 3 : 4;
    if (words == header_words) break;
  }
  return width > 0 && height > 0;
}
