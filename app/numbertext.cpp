/*
 * Turns typed percentages into integers and doubles into text laid out by a picture.
 * FormatFloatDot works on decimal text throughout: ShortestFixed supplies the digits without sign,
 * RoundDecimalText cuts them to the picture's places, then zeros, commas and sign are added in
 * that order. The padding comes before the commas because the grouping counts digits from the
 * right.
 */
#include "app/numbertext.h"

#include <charconv>
#include <cmath>

#include "platform/core/text.h"

namespace {

// The shortest decimal text that reads back to the value, in fixed notation, without sign.
std::string ShortestFixed(double value) {
  // The longest finite doubles in fixed notation take fewer than 330 characters, so the conversion
  // can't run out of room and its error code needs no look.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

// Rounds decimal digits to at most `decimals` places, halves away from zero, on the decimal
// text itself, so the digits shown decide: 2015.0705 to three places gives 2015.071 whichever
// side of the half its binary value lies on.
void RoundDecimalText(std::string& whole, std::string& fraction, size_t decimals) {
  if (fraction.size() <= decimals) return;
  const bool up = fraction[decimals] >= '5';
  fraction.resize(decimals);
  if (!up) return;
  // Joined so that a carry can cross the point: 9.996 to two places gives "999", which turns to
  // "000" with i at -1, and the "1" put in front makes "1000", split into "10" and "00".
  std::string digits = whole + fraction;
  int i = int(digits.size()) - 1;
  for (; i >= 0; --i) {
    if (digits[size_t(i)] == '9') {
      digits[size_t(i)] = '0';
    } else {
      ++digits[size_t(i)];
      break;
    }
  }
  if (i < 0) digits.insert(0, "1");
  whole = digits.substr(0, digits.size() - decimals);
  fraction = digits.substr(digits.size() - decimals);
}

}  // namespace

int ParseZoomPercent(const std::string& text) {
  std::string number = text;
  if (!number.empty() && number.back() == '%') number.pop_back();
  Integer value;
  return TryStrToInt(number, value) ? value : -1;
}

std::string FormatFloatDot(const std::string& format, double value) {
  const size_t dot = format.find('.');
  const std::string int_part = format.substr(0, dot);
  const std::string frac_part = dot == std::string::npos ? std::string() : format.substr(dot + 1);

  size_t min_int_digits = 0;
  for (char c : int_part) min_int_digits += c == '0';
  const bool grouping = int_part.find(',') != std::string::npos;
  size_t min_frac_digits = 0, max_frac_digits = 0;
  for (char c : frac_part) {
    // A "0" also makes the "#" places before it compulsory: "0.0##" gives 1 to 3 places, "0.#0"
    // exactly 2.
    if (c == '0') min_frac_digits = ++max_frac_digits;
    else if (c == '#') ++max_frac_digits;
  }

  const std::string digits = ShortestFixed(value);
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
  RoundDecimalText(whole, fraction, max_frac_digits);
  while (fraction.size() > min_frac_digits && fraction.back() == '0') fraction.pop_back();
  while (fraction.size() < min_frac_digits) fraction.push_back('0');
  while (whole.size() > 1 && whole.front() == '0') whole.erase(0, 1);
  if (whole == "0" && min_int_digits == 0 && !fraction.empty()) whole.clear();
  while (whole.size() < min_int_digits) whole.insert(0, "0");
  if (grouping)
    for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(size_t(i), ",");

  // Tested after rounding, so -0.0004 under "0.###" reads "0", not "-0".
  const bool zero = whole.find_first_not_of("0,") == std::string::npos &&
                    fraction.find_first_not_of('0') == std::string::npos;
  std::string out = (value < 0 && !zero) ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out.empty() ? "0" : out;
}
