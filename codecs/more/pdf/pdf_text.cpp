/*
 * A single byte of 0x80 or above switches the whole string to UTF-16BE, high byte first: U+00E9
 * gives 00 E9.
 */
#include "codecs/more/pdf/pdf_text.h"

#include "platform/core/text.h"

std::string PdfTextString(std::string_view Utf8) {
  bool ascii = true;
  for (unsigned char c : Utf8) ascii = ascii && c < 0x80;
  if (ascii) return std::string(Utf8);
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : Utf8ToUtf16(Utf8)) {
    bytes += char(unit >> 8);
    bytes += char(unit & 0xFF);
  }
  return bytes;
}
