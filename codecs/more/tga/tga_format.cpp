/*
 * Translates between the fixed byte blocks of a Targa file and the header struct or the
 * parameters. Parsers and builders share the same little-endian offsets, so a change on one side
 * needs its match on the other. The footer leads to the extension area, and the defaults must be
 * set before that area is parsed, because date and ratios that are unusable leave the parameters
 * as they were.
 */
#include "codecs/more/tga/tga_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/common/le_bytes.h"
#include "codecs/common/signature_probe.h"
#include "imagebase/params/params.h"
#include "platform/core/datetime.h"

namespace {

// Text fields of the extension area: 41 bytes, the last always zero.
constexpr int kTextField = 41;

// Stops at the first zero byte, or after 41 bytes when there is none, so an unterminated field
// does not run on into the next.
std::string TextAt(const Byte* p) {
  const Byte* end = std::find(p, p + kTextField, Byte(0));
  return std::string(reinterpret_cast<const char*>(p), size_t(end - p));
}

// Copies at most 40 bytes and writes no terminator; it relies on the area having been zeroed.
void PutText(Byte* p, const std::string& text) {
  std::memcpy(p, text.data(), std::min<size_t>(text.size(), kTextField - 1));
}

// A ratio as numerator over 10,000; ratios the word cannot hold are cut to its largest value.
void PutRatio(Byte* p, Double value) {
  const Double scaled = std::trunc(value * 10000.0);
  // The clamp comes before the conversion, since a double outside the word's range has no defined
  // result. 1.5 is stored as 15000; 7.0 becomes 65535 and reads back as 6.5535.
  PokeLE16(p, Word(std::clamp(scaled, 0.0, 65535.0)));
  PokeLE16(p + 2, 10000);
}

}  // namespace

// Fields are picked out one by one because the words at offsets 3 and 5 are unaligned and the
// struct may hold padding.
void ParseTgaHeader(const Byte (&raw)[kTgaHeaderSize], TTgaHeader& h) {
  h.id_length = raw[0];
  h.color_map_type = raw[1];
  h.image_type = raw[2];
  h.map_first = PeekLE16(raw + 3);
  h.map_length = PeekLE16(raw + 5);
  h.map_entry_bits = raw[7];
  h.x_origin = PeekLE16(raw + 8);
  h.y_origin = PeekLE16(raw + 10);
  h.width = PeekLE16(raw + 12);
  h.height = PeekLE16(raw + 14);
  h.depth = raw[16];
  h.descriptor = raw[17];
}

void BuildTgaHeader(const TTgaHeader& h, Byte (&raw)[kTgaHeaderSize]) {
  raw[0] = h.id_length;
  raw[1] = h.color_map_type;
  raw[2] = h.image_type;
  PokeLE16(raw + 3, h.map_first);
  PokeLE16(raw + 5, h.map_length);
  raw[7] = h.map_entry_bits;
  PokeLE16(raw + 8, h.x_origin);
  PokeLE16(raw + 10, h.y_origin);
  PokeLE16(raw + 12, h.width);
  PokeLE16(raw + 14, h.height);
  raw[16] = h.depth;
  raw[17] = h.descriptor;
}

void TgaExtensionDefaults(TIOParamsVals& p) {
  p.fTGA_Author.clear();
  p.fTGA_ImageName.clear();
  p.fTGA_Date = Date();
  p.fTGA_Background = TRGB{};
  p.fTGA_AspectRatio = 1.0;
  p.fTGA_Gamma = 2.2;
}

void ReadTgaExtension(const Byte (&a)[kTgaExtensionSize], TIOParamsVals& p) {
  p.fTGA_Author = TextAt(a + 2);
  const int month = PeekLE16(a + 367), day = PeekLE16(a + 369), year = PeekLE16(a + 371);
  const int hour = PeekLE16(a + 373), minute = PeekLE16(a + 375), second = PeekLE16(a + 377);
  TDateTime date = 0, time = 0;
  // The date changes only when day and time both convert: an area of zeros fails on month 0, and
  // 31 February passes the ranges but not TryEncodeDate.
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1 && year <= 2499 && hour < 24 &&
      minute < 60 && second < 60 && TryEncodeDate(year, month, day, date) &&
      TryEncodeTime(hour, minute, second, 0, time))
    p.fTGA_Date = date + time;
  p.fTGA_ImageName = TextAt(a + 379);
  // TRGB is filled blue first, while the area holds red at 471, green at 472 and blue at 473.
  p.fTGA_Background = TRGB{a[473], a[472], a[471]};
  const Word aspect_n = PeekLE16(a + 474), aspect_d = PeekLE16(a + 476);
  // A zero in either part means no usable ratio: the default stays and nothing is divided by zero.
  if (aspect_n && aspect_d) p.fTGA_AspectRatio = Double(aspect_n) / aspect_d;
  const Word gamma_n = PeekLE16(a + 478), gamma_d = PeekLE16(a + 480);
  if (gamma_n && gamma_d) p.fTGA_Gamma = Double(gamma_n) / gamma_d;
}

void BuildTgaExtension(const TIOParamsVals& p, Byte (&a)[kTgaExtensionSize]) {
  // Zeroing supplies the terminators PutText leaves out and the fields not set below.
  std::memset(a, 0, sizeof a);
  // Other readers take the area only when its size word says what it is.
  PokeLE16(a, kTgaExtensionSize);
  PutText(a + 2, p.fTGA_Author);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(p.fTGA_Date, year, month, day);
  DecodeTime(p.fTGA_Date, hour, minute, second, msec);
  // The order is that of the words from offset 367 on: the year, third, lands at 371.
  const int stamp[6] = {month, day, year, hour, minute, second};
  for (int i = 0; i < 6; ++i) PokeLE16(a + 367 + 2 * i, Word(stamp[i]));
  PutText(a + 379, p.fTGA_ImageName);
  a[470] = 0;
  a[471] = p.fTGA_Background.r;
  a[472] = p.fTGA_Background.g;
  a[473] = p.fTGA_Background.b;
  PutRatio(a + 474, p.fTGA_AspectRatio);
  PutRatio(a + 478, p.fTGA_Gamma);
}

void BuildTgaFooter(Cardinal extension_offset, Byte (&f)[kTgaFooterSize]) {
  std::memset(f, 0, sizeof f);
  PokeLE32(f, extension_offset);
  // The size counts the closing zero: 18 bytes from offset 8 fill the 26-byte footer exactly.
  std::memcpy(f + 8, kTgaSignature, sizeof kTgaSignature);
}

bool ParseTgaFooter(const Byte (&f)[kTgaFooterSize], Cardinal& extension_offset) {
  if (std::memcmp(f + 8, kTgaSignature, sizeof kTgaSignature) != 0) return false;
  extension_offset = PeekLE32(f);
  return true;
}
