/*
 * Checks that a day count with a fraction for the time converts correctly to and from calendar
 * fields, Unix seconds and text. Day 0 is 30 December 1899, so earlier dates are negative. The
 * tests share no state: each encodes its own values and compares them with fixed results, with the
 * fields that went in, or with the system's date command.
 */
#include "platform/core/datetime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/exception.h"
#include "tests/support/test_support.h"

TEST(TDateTime, EncodesKnownDays) {
  struct Case { int y, m, d; double value; };
  for (Case c : {Case{1899, 12, 30, 0}, {1899, 12, 29, -1}, {1900, 1, 1, 2}, {1970, 1, 1, 25569},
                 {2000, 2, 29, 36585}, {2012, 3, 3, 40971}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}})
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_DOUBLE_EQ(EncodeTime(18, 0, 0, 0), 0.75);
}

TEST(TDateTime, DecodesBackWhatWasEncoded) {
  for (int y : {1, 1600, 1899, 1900, 1999, 2000, 2024, 9999})
    for (int m = 1; m <= 12; ++m)
      for (int d : {1, 15, DaysInMonth(y, m)}) {
        // The time lies one millisecond before midnight, where a rounding slip in the fraction
        // would carry into the next day.
        const TDateTime t = EncodeDateTime(y, m, d, 23, 59, 58, 999);
        int yy, mm, dd, h, n, s, ms;
        ASSERT_TRUE(DecodeDate(t, yy, mm, dd));
        ASSERT_TRUE(DecodeTime(t, h, n, s, ms));
        EXPECT_EQ(std::tuple(yy, mm, dd, h, n, s, ms), std::tuple(y, m, d, 23, 59, 58, 999));
      }
}

TEST(TDateTime, NegativeValuesKeepTheirTimeRunningForward) {
  int y, m, d, h, n, s, ms;
  // The whole part -1 picks the day, 29 December, and the size of the fraction, 0.25, gives 06:00.
  // Rounding down to -2 would give the 28th.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(std::tuple(y, m, d, h, n), std::tuple(1899, 12, 29, 6, 0));
  EXPECT_FALSE(DecodeDate(NAN, y, m, d));
  EXPECT_FALSE(DecodeDate(1e300, y, m, d));
  // y held 1899 from the first call, so 0 shows that a failed decode clears its outputs.
  EXPECT_EQ(y, 0);
}

// GNU date, in UTC, is the reference for the calendar and the weekday.
TEST(TDateTime, AgreesWithTheDateTool) {
  for (std::time_t t : {std::time_t(0), std::time_t(951782400), std::time_t(1330783509), std::time_t(-2208988800),
                        std::time_t(4102444799), std::time_t(-12219292800)}) {
    const TDateTime value = UnixToDateTime(t);
    const auto ref = bwtest::Run("TZ=UTC date -u -d @" + std::to_string(t) + " '+%Y:%m:%d %H:%M:%S %u'");
    ASSERT_EQ(ref.exit_code, 0);
    // DayOfWeek counts from Sunday as 1, while %u counts Monday as 1 and Sunday as 7. Saturday is
    // 7 here and becomes 6.
    const int iso_weekday = DayOfWeek(value) == 1 ? 7 : DayOfWeek(value) - 1;
    EXPECT_EQ(FormatDateTime("yyyy:mm:dd hh:nn:ss ", value) + std::to_string(iso_weekday) + "\n", ref.out) << t;
    EXPECT_EQ(DateTimeToUnix(value), t);
  }
}

TEST(TDateTime, LocalTimeRoundTripsThroughTimeT) {
  const std::time_t t = 1330783509;
  EXPECT_EQ(LocalDateTimeToTimeT(TimeTToLocalDateTime(t)), t);
  const TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_LE(Date(), now);
}

TEST(FormatDateTime, FollowsThePatternLetters) {
  const TDateTime t = EncodeDateTime(2012, 3, 3, 14, 5, 9, 7);
  struct Case { const char* pattern; const char* expected; };
  // The letters mm mean the month, except after hours: "hh:mm" gives 14:05, not 14:03. Quoted text
  // is copied without its quotes, and zzz pads 7 to 007.
  for (Case c : {Case{"yyyy:mm:dd hh:nn:ss", "2012:03:03 14:05:09"}, {"dd.mm.yyyy", "03.03.2012"},
                 {"yyyy.mm.dd", "2012.03.03"}, {"yyyymmddhhnnss", "20120303140509"},
                 {"ddd mmm dd hh:nn:ss yyyy", "Sat Mar 03 14:05:09 2012"}, {"d/m/yy", "3/3/12"},
                 {"hh:mm", "14:05"}, {"dddd, mmmm d", "Saturday, March 3"}, {"'at' h \"o'clock\" zzz", "at 14 o'clock 007"}})
    EXPECT_EQ(FormatDateTime(c.pattern, t), c.expected) << c.pattern;
}
