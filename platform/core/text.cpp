/*
 * Converts between text and numbers, compares and trims text, and recodes it, mostly without
 * consulting the process locale; printf formatting, which does consult it, runs under a private
 * "C" locale. The integer readers share one template, and the number readers trim first and then
 * demand that every remaining character is used. The UTF conversions go through one code point at
 * a time, so malformed input is replaced in a single place per direction.
 */
#include "platform/core/text.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// A "C" locale made once and switched to per thread around printf, so a GUI that set the
// user's locale cannot turn decimal points into commas in stored text.
locale_t ClassicLocale() {
  // A function-local static is initialised once even when several threads arrive together, and the
  // locale is kept for the life of the process.
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and UTF-8
// letters would be trimmed as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimView(std::string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && IsBlank(t[b])) ++b;
  while (e > b && IsBlank(t[e - 1])) --e;
  return t.substr(b, e - b);
}

// Reads the sign, then the base prefix, then the digits as an unsigned magnitude, and applies the
// sign last. The value is written only on success. The sign precedes the prefix, so "-$10" gives
// -16.
template <class T>
bool ParseInteger(std::string_view text, T& value) {
  std::string_view t = TrimView(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t[0] == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  // Refuses a bare sign or prefix such as "$", and a second sign as in "--5" or "$-5".
  if (t.empty() || t[0] == '-' || t[0] == '+') return false;
  using U = std::make_unsigned_t<T>;
  U magnitude = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
  if (ec != std::errc() || end != t.data() + t.size()) return false;
  // The negative range reaches one further than the positive. For a 32-bit T the limit is
  // 2147483647, so "-2147483648" passes and "2147483648" fails; "$FFFFFFFF" fails too, rather than
  // wrapping to -1.
  constexpr U max_positive = U(std::numeric_limits<T>::max());
  if (negative) {
    if (magnitude > max_positive + 1) return false;
    // The lowest value is picked directly because its magnitude does not fit in T and so could not
    // be negated there.
    value = magnitude == max_positive + 1 ? std::numeric_limits<T>::min() : -T(magnitude);
  } else {
    if (magnitude > max_positive) return false;
    value = T(magnitude);
  }
  return true;
}

// Each continuation byte carries six bits, and the first byte tells the length. U+20AC takes three
// bytes: 0xE2, 0x82, 0xAC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at text[i] and advances i; malformed sequences give U+FFFD and
// consume one byte, so decoding always makes progress.
char32_t NextUtf8(std::string_view text, size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t cp, min;
  // min is the smallest code point that needs this length; the check after the loop uses it to
  // refuse overlong forms, such as 0xC0 0x80 for zero.
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
  else { ++i; return kReplacement; }
  // The last byte of the sequence sits at i + extra and must lie inside the text. A cut-off 0xE2
  // 0x82 gives two replacements, one for each byte.
  if (i + extra >= text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) { ++i; return kReplacement; }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Surrogate values are refused as well, since they are not characters and would become stray
  // halves in UTF-16.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return kReplacement; }
  i += extra + 1;
  return cp;
}

}  // namespace

std::string FormatV(const char* format, va_list args) {
  locale_t previous = uselocale(ClassicLocale());
  va_list copy;
  // A va_list can be walked only once, so the measuring pass uses a copy and leaves args for the
  // second pass.
  va_copy(copy, args);
  char small[256];
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string out;
  if (n >= 0 && size_t(n) < sizeof small) {
    out.assign(small, size_t(n));
  } else if (n > 0) {
    // vsnprintf answers the length without its terminating zero, so a result of 300 characters
    // needs 301 bytes; the extra one is cut off afterwards. A negative answer leaves the result
    // empty.
    out.resize(size_t(n) + 1);
    vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
  }
  uselocale(previous);
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

std::string FloatToStr(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string FloatToStrF(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  // The limit bounds the buffer: the largest double has 309 digits before the point, and with 30
  // decimals, the point and a sign it takes 341 characters.
  if (decimals > 30) decimals = 30;
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf, end) : FloatToStr(value);
}

bool TryStrToFloat(std::string_view text, double& value) {
  std::string_view t = TrimView(text);
  if (t.empty() || t.size() > 400) return false;
  char buf[402];
  size_t n = 0;
  // from_chars does not accept a leading plus, so it is removed here.
  if (t[0] == '+') t.remove_prefix(1);
  if (t.empty() || t[0] == '+') return false;
  // Every comma becomes a point, so "1,5" reads as 1.5, while "1,234.5" becomes "1.234.5" and
  // fails because parsing stops at the second point.
  for (char c : t) buf[n++] = c == ',' ? '.' : c;
  double v = 0;
  auto [end, ec] = std::from_chars(buf, buf + n, v, std::chars_format::general);
  // from_chars also understands "inf" and "nan"; isfinite keeps them out.
  if (ec != std::errc() || end != buf + n || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloatDef(std::string_view text, double def) {
  double v;
  return TryStrToFloat(text, v) ? v : def;
}

std::string IntToStr(Int64 value) {
  // The longest Int64 text has 20 characters, so the conversion cannot run out of room.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

bool TryStrToInt(std::string_view text, Integer& value) { return ParseInteger(text, value); }
bool TryStrToInt64(std::string_view text, Int64& value) { return ParseInteger(text, value); }

Integer StrToIntDef(std::string_view text, Integer def) {
  Integer v;
  return ParseInteger(text, v) ? v : def;
}

Int64 StrToInt64Def(std::string_view text, Int64 def) {
  Int64 v;
  return ParseInteger(text, v) ? v : def;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so non-ASCII bytes sort after all ASCII ones. When one text is
    // the beginning of the other, the shorter comes first.
    const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view text) {
  return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

bool EndsText(std::string_view suffix, std::string_view text) {
  // The length test comes first because the subtraction would wrap around for a suffix longer than
  // the text. An empty suffix matches.
  return text.size() >= suffix.size() && SameText(suffix, text.substr(text.size() - suffix.size()));
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string TrimLeft(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough in all cases: no UTF-8 sequence gives more UTF-16 units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = NextUtf8(text, i);
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00.
      out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high half counts only when a low half follows. Otherwise it alone is replaced, and the
    // next unit is decoded by itself.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Latin-1 bytes equal their code points once made unsigned: 0xE9 becomes 0xC3 0xA9.
  for (char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string Utf8ToLatin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = NextUtf8(text, i);
    // Malformed bytes arrive as U+FFFD and so also become "?".
    out += cp <= 0xFF ? char(cp) : '?';
  }
  return out;
}
