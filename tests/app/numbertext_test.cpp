/*
 * Checks two conversions by table: reading a zoom percentage, with -1 for text that is none, and
 * writing a double by a pattern, with a point as decimal separator.
 */
#include "app/numbertext.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(NumberText, ZoomPercent) {
  const std::pair<const char*, int> cases[] = {
      {"150", 150}, {"150%", 150}, {"%", -1}, {"", -1}, {"abc", -1}, {"15a%", -1}, {"150%%", -1}, {"7", 7},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseZoomPercent(text), value) << text;
}

TEST(NumberText, FormatFloatDotUsesAPointWhateverTheLocale) {
  const struct {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"0.###", 2015.0705, "2015.071"},  // the decimal half rounds up
      {"0.###", 2015.07, "2015.07"},     {"0.###", 3.0, "3"},         {"0.###", 0.5, "0.5"},
      {"0.00", 1.005, "1.01"},           {"0.00", 2.0, "2.00"},       {"#.##", 0.25, ".25"},
      {"0", 2.5, "3"},                   {"0.#", -1.25, "-1.3"},      {"0.#", -0.01, "0"},
      {"#,##0.0", 1234567.89, "1,234,567.9"}, {"000", 7, "007"},     {"0.###", 9.9999, "10"},
  };
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string the pointer leads to.
  const std::string saved = previous ? previous : "C";
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // Where a locale is not installed, setlocale changes nothing, so that round repeats the one
    // before.
    std::setlocale(LC_ALL, locale);
    for (const auto& c : cases) EXPECT_EQ(FormatFloatDot(c.format, c.value), c.text) << c.format << " " << locale;
  }
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
