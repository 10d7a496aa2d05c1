/*
 * Checks number parsing and formatting, case folding, trimming and encoding conversion as
 * functions from input to output. Many tests are tables of cases, where the failing parses show
 * that the caller's variable or default is kept. Number text must not depend on the process
 * locale, so one test switches to a comma locale through a guard object that puts the old one
 * back.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Switches the process to a locale whose decimal separator is a comma for one test.
class CommaLocale {
 public:
  CommaLocale() {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied into a string, because the next setlocale call may overwrite the text the pointer
    // refers to.
    saved_ = old ? old : "C";
    // Two spellings of the same locale are tried, as systems differ in the name they accept.
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
  }
  ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool Active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace

TEST(Text, DecimalsUseAPointWhateverTheLocale) {
  CommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "the German locale is missing (scripts/deps generates it)";
  char probe[16];
  // Confirms that the C library really prints commas now; otherwise the checks below would pass
  // without testing anything.
  snprintf(probe, sizeof probe, "%.1f", 2.5);
  ASSERT_STREQ(probe, "2,5") << "the locale should really use a comma";
  EXPECT_EQ(Format("%.2f|%g|%d|%s", 2.5, 0.125, -7, "x"), "2.50|0.125|-7|x");
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStrF(72.0, 3), "72.000");
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("1.5", v));
  EXPECT_EQ(v, 1.5);
}

TEST(Text, FloatTextReadsBackExactly) {
  for (double v : {0.0, -0.0, 1.0, 0.1, 1.0 / 3.0, 1e-300, 1.7976931348623157e308, -72.5, 300.0}) {
    double back = 42;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
    EXPECT_EQ(back, v) << FloatToStr(v);
  }
}

TEST(Text, ParsesFloatsWithPointOrComma) {
  struct Case { const char* text; bool ok; double value; };
  for (Case c : {Case{"2.5", true, 2.5}, {"2,5", true, 2.5}, {" -0,75 ", true, -0.75}, {"+3", true, 3},
                 {"1e3", true, 1000}, {".5", true, 0.5}, {"", false, 0}, {"abc", false, 0}, {"1.2.3", false, 0},
                 {"1,5x", false, 0}, {"inf", false, 0}, {"nan", false, 0}, {"1e999", false, 0}, {"++1", false, 0}}) {
    // A marker that none of the valid cases produce, so a failed parse that still writes its
    // result is noticed.
    double v = -1;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    else EXPECT_EQ(v, -1) << "untouched on failure: " << c.text;
  }
  EXPECT_EQ(StrToFloatDef("x", 9.5), 9.5);
}

TEST(Text, ParsesIntegersInDecimalAndHexWithinRange) {
  struct Case { const char* text; Integer expected; };
  for (Case c : {Case{"42", 42}, {" -42 ", -42}, {"+7", 7}, {"$FF", 255}, {"0x10", 16}, {"-$10", -16},
                 {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<Integer>::min()},
                 {"2147483648", -1}, {"12a", -1}, {"", -1}, {"-", -1}, {"1 2", -1}, {"--1", -1}, {"$", -1}})
    EXPECT_EQ(StrToIntDef(c.text, -1), c.expected) << c.text;
  EXPECT_EQ(StrToInt64Def("-9223372036854775808", 0), std::numeric_limits<Int64>::min());
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 5), 5);
  // The smallest Int64 is built by subtraction, since 9223372036854775808 on its own does not fit
  // a signed 64-bit literal.
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
}

TEST(Text, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(UpperCase("abc.jpg-Ä"), "ABC.JPG-Ä");
  EXPECT_EQ(LowerCase("ABC.JPG"), "abc.jpg");
  EXPECT_TRUE(SameText("Brackwater Options", "BRACKWATER options"));
  EXPECT_FALSE(SameText("a", "ab"));
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  // Equal as far as "ab" goes, so the shorter text sorts first.
  EXPECT_LT(CompareText("ab", "ABC"), 0);
  EXPECT_TRUE(StartsText("IMG_", "img_0001.JPG"));
  EXPECT_TRUE(EndsText(".jpg", "IMG_0001.JPG"));
  EXPECT_FALSE(EndsText(".jpeg", "a.jpg"));
}

TEST(Text, TrimsBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t\r\n x y \n"), "x y");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  // The length 5 is passed so that the final zero byte belongs to the input and has to be trimmed
  // too.
  EXPECT_EQ(TrimRight(std::string_view("  x \0", 5)), "  x");
  EXPECT_EQ(Trim("   "), "");
}

TEST(Text, ConvertsBetweenUtf8Utf16AndLatin1) {
  const std::string utf8 = "Ünïcödé € \xF0\x9F\x93\xB7";  // includes a character beyond 16 bits
  const std::u16string utf16 = Utf8ToUtf16(utf8);
  EXPECT_EQ(utf16, u"Ünïcödé € \U0001F4F7");
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "café");
  // Latin-1 has no euro sign, so it becomes a question mark.
  EXPECT_EQ(Utf8ToLatin1("café €"), "caf\xE9 ?");
}

// Each bad byte gives one U+FFFD: the overlong pair C0 AF gives two, an encoded surrogate three,
// and F4 90 80 80, beyond U+10FFFF, four.
TEST(Text, MalformedInputBecomesReplacementCharacters) {
  struct Case { std::string in; std::u16string out; };
  for (const Case& c : {Case{"a\xFF" "b", u"a\uFFFDb"}, Case{"\xC3", u"\uFFFD"}, Case{"\xC0\xAF", u"\uFFFD\uFFFD"},
                        Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, Case{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}})
    EXPECT_EQ(Utf8ToUtf16(c.in), c.out);
  // A surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

TEST(Text, FormatHandlesLongOutput) {
  const std::string long_name(1000, 'x');
  EXPECT_EQ(Format("Cannot open file \"%s\". %s", long_name.c_str(), "No such file or directory"),
            "Cannot open file \"" + long_name + "\". No such file or directory");
}
