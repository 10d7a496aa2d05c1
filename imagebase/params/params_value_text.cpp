/*
 * Turns single field values into the text plug-ins exchange, and back, with no state between
 * calls. Unreadable numbers and colour pieces become 0 and unknown Boolean text becomes false, so
 * only the date pair can report failure: by empty text one way, by false the other. Dates alone
 * follow the C library's current locale, so both directions must run under the same one.
 */
#include "imagebase/params/params_value_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

#include "platform/core/datetime.h"
#include "platform/core/text.h"

std::string BoolToParamText(bool value) { return value ? "1" : "0"; }

bool ParamTextToBool(std::string_view text) {
  return text == "1" || SameText(text, "TRUE") || SameText(text, "T");
}

std::string FloatToParamText(double value) {
  // Locale-free and without printf's cost: plug-ins read decimals field by field.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                     std::chars_format::general, 15);
  std::string text(buffer, written.ptr);
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));  // "E", "INF", "NAN"
  // The exponent as plug-ins have always seen it: no "+" and no leading zeros ("1E20", "1E-5").
  const size_t e = text.find('E');
  // Plain numbers, "INF" and "NAN" hold no "E" and are finished here.
  if (e == std::string::npos) return text;
  size_t digits = e + 1;
  // "1E+20" loses its "+"; "1.5E-07" steps over the "-" and loses the zero, giving "1.5E-7". The
  // loop below spares the last digit.
  if (text[digits] == '+') text.erase(digits, 1);
  else if (text[digits] == '-') ++digits;
  while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
  return text;
}

double ParamTextToFloat(std::string_view text) { return StrToFloatDef(text, 0); }

std::string RGBToParamText(TRGB color) {
  return IntToStr(color.r) + "," + IntToStr(color.g) + "," + IntToStr(color.b);
}

TRGB ParamTextToRGB(std::string_view text) {
  Byte parts[3] = {0, 0, 0};
  size_t start = 0;
  // "12,300" gives 12, 255 and 0: after the second piece start lies beyond the text, which ends
  // the loop and leaves the third part at its initial 0.
  for (int i = 0; i < 3 && start <= text.size(); ++i) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    // A value beyond a byte is held at the nearest end rather than wrapped.
    const Integer v = StrToIntDef(Trim(text.substr(start, end - start)), 0);
    parts[i] = Byte(std::clamp(v, 0, 255));
    start = end + 1;
  }
  TRGB color;
  color.r = parts[0];
  color.g = parts[1];
  color.b = parts[2];
  return color;
}

std::string DateToParamText(TDateTime value) {
  std::tm tm{};
  int y, m, d;
  if (!DecodeDate(value, y, m, d)) return {};
  // A tm counts years from 1900 and months from 0.
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  char buffer[64];
  const size_t n = std::strftime(buffer, sizeof buffer, "%x", &tm);
  return std::string(buffer, n);
}

bool ParamTextToDate(std::string_view text, TDateTime& value) {
  std::tm tm{};
  const std::string s(text);
  const char* end = strptime(s.c_str(), "%x", &tm);
  // Text left over after the date refuses the whole.
  if (!end || *end != '\0') return false;
  return TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, value);
}
