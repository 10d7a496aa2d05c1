/*
 * Converts between calendar fields, Unix times, text and a day count held in a double. Encoding
 * goes through CivilDay, and decoding through Split, which rounds to whole milliseconds before
 * DayToCivil or the time arithmetic takes over. DecodeDate, DecodeTime and DayOfWeek share Split,
 * so they agree on the day even when rounding carries a value past midnight. The Try functions
 * report bad fields by their result, and the Encode functions build on them and raise.
 */
#include "platform/core/datetime.h"

#include <chrono>
#include <cmath>

#include "platform/core/exception.h"
#include "platform/core/text.h"

namespace {

constexpr Int64 kMSecsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30, so that TDateTime day = civil day - this.
constexpr Int64 kDateDelta = 693594;
constexpr Int64 kMaxDay = 2958465;  // 9999-12-31

// Days since 0001-01-01 counted from 1 (proleptic Gregorian calendar).
Int64 CivilDay(int y, int m, int d) {
  // Days before each month in a common year; m must already be 1 to 12, as it indexes the table.
  static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  Int64 days = kBefore[m - 1] + d;
  if (m > 2 && IsLeapYear(y)) ++days;
  const Int64 py = y - 1;
  // Adds the complete years before y with their leap days. For 1970-01-01 that is 718685 + 492 -
  // 19 + 4, plus 1 for the day, giving 719163; less kDateDelta this is 25569, the same as
  // kUnixDateDelta.
  return days + py * 365 + py / 4 - py / 100 + py / 400;
}

// Civil date from TDateTime day (the howardhinnant days-to-civil method over the epoch).
void DayToCivil(Int64 day, int& y, int& m, int& d) {
  // Counting years from March puts the leap day last, so month lengths follow one formula. Day 0
  // gives z = 693899, era 4, doe 109511, yoe 299, doy 304 and mp 9, which is 1899-12-30.
  Int64 z = day + kDateDelta - 1 - 719162 + 719468;  // shift to days since 0000-03-01
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const Int64 doe = z - era * 146097;
  const Int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const Int64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const Int64 mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Splits into whole days and milliseconds of the day, rounding to the millisecond.
bool Split(TDateTime value, Int64& day, Int64& msec) {
  // Tested before the multiplication, because llround has no defined result for a NaN or a product
  // too large for its type.
  if (!std::isfinite(value) || std::fabs(value) > double(kMaxDay + kDateDelta)) return false;
  // Rounding may carry into the next day: 0.9999999999 becomes day 1 with 0 milliseconds.
  const Int64 total = std::llround(value * double(kMSecsPerDay));
  day = total / kMSecsPerDay;
  // The division truncates toward zero and the remainder is taken from the magnitude, so the time
  // runs forward on negative days too. -1.25 gives -108000000, hence day -1 and 21600000 ms, which
  // is 06:00.
  msec = (total < 0 ? -total : total) % kMSecsPerDay;
  // Checked again on the rounded day, since the first test is wider below and rounding can pass
  // the last day.
  return day + kDateDelta >= 1 && day <= kMaxDay;
}

TDateTime FromTm(const std::tm& tm, int msec) {
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date)) return 0;
  // tm_sec can be 60 in a leap second, which TryEncodeTime would refuse, so it counts as 59.
  TryEncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), msec, time);
  return date + time;
}

// Indexed by DayOfWeek - 1, so Sunday comes first; the names are English whatever the locale.
constexpr const char* kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[12] = {"January", "February", "March", "April", "May", "June",
                                         "July", "August", "September", "October", "November", "December"};

}  // namespace

// 2000 and 2024 are leap years, 1900 is not.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside the table answers 0, which no day can satisfy.
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  // Refused fields leave value untouched. The month test comes before CivilDay, which relies on
  // it.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  value = double(CivilDay(year, month, day) - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  // 06:00 is 21600000 / 86400000 = 0.25. Hour 24 is refused above, so the result stays below 1.
  value = double(((hour * 60 + minute) * 60 + second) * Int64(1000) + msec) / double(kMSecsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v;
  if (!TryEncodeDate(year, month, day, v)) throw EConvertError("Invalid argument to date encode");
  return v;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime v;
  if (!TryEncodeTime(hour, minute, second, msec, v)) throw EConvertError("Invalid argument to time encode");
  return v;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  const TDateTime date = EncodeDate(year, month, day);
  const TDateTime time = EncodeTime(hour, minute, second, msec);
  // For a day before the epoch the time is subtracted, matching how Split reads it: 1899-12-29
  // 06:00 is -1 - 0.25 = -1.25.
  return date >= 0 ? date + time : date - time;
}

bool DecodeDate(TDateTime value, int& year, int& month, int& day) {
  Int64 d, ms;
  if (!Split(value, d, ms)) {
    year = month = day = 0;
    return false;
  }
  DayToCivil(d, year, month, day);
  return true;
}

bool DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  Int64 d, ms;
  if (!Split(value, d, ms)) {
    hour = minute = second = msec = 0;
    return false;
  }
  // 45296789 ms comes apart into 789 ms, 56 s, 34 min and 12 h.
  msec = int(ms % 1000);
  second = int(ms / 1000 % 60);
  minute = int(ms / 60000 % 60);
  hour = int(ms / 3600000);
  return true;
}

int DayOfWeek(TDateTime value) {
  Int64 d, ms;
  // 0 marks a value out of range; FormatDateTime relies on it to leave the day name out.
  if (!Split(value, d, ms)) return 0;
  // Day 0, 1899-12-30, was a Saturday.
  return int(((d + kDateDelta) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // Seconds and milliseconds come from the same clock reading; a second reading could fall in the
  // next second.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  return FromTm(tm, int(ms < 0 ? 0 : ms));
}

TDateTime Date() { return std::floor(Now()); }

// 86400 seconds, one day after the Unix epoch, gives 25570.
TDateTime UnixToDateTime(std::time_t value) { return double(value) / 86400.0 + kUnixDateDelta; }

std::time_t DateTimeToUnix(TDateTime value) { return std::time_t(Round((value - kUnixDateDelta) * 86400.0)); }

TDateTime TimeTToLocalDateTime(std::time_t value) {
  std::tm tm{};
  // A time the system cannot break down answers 0, the same value as 1899-12-30 00:00.
  if (!localtime_r(&value, &tm)) return 0;
  return FromTm(tm, 0);
}

std::time_t LocalDateTimeToTimeT(TDateTime value) {
  int y, m, d, h, n, s, ms;
  if (!DecodeDate(value, y, m, d) || !DecodeTime(value, h, n, s, ms)) return std::time_t(-1);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = n;
  tm.tm_sec = s;
  // A negative tm_isdst makes mktime work out for itself whether summer time applied on that date.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
  int y, mo, d, h, mi, s, ms;
  // For a value out of range the fields become 0: numbers print as zeros, and month and day names
  // are skipped, as their tables have no such entry.
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  const int weekday = DayOfWeek(value);
  std::string out;
  bool after_hour = false;  // "m" right after an hour means minutes
  size_t i = 0;
  // Counts how often the letter repeats from i on, in either case; the count selects the form.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < pattern.size() && AsciiLower(pattern[i + n]) == c) ++n;
    return n;
  };
  while (i < pattern.size()) {
    const char c = AsciiLower(pattern[i]);
    if (c == '"' || c == '\'') {
      const size_t close = pattern.find(pattern[i], i + 1);
      // Without a closing quote of the same kind, the rest of the pattern is copied as text.
      const size_t end = close == std::string_view::npos ? pattern.size() : close;
      out.append(pattern.substr(i + 1, end - i - 1));
      i = end == pattern.size() ? end : end + 1;
      continue;
    }
    size_t n = 0;
    switch (c) {
      case 'y':
        n = run('y');
        out += n <= 2 ? Format("%02d", y % 100) : Format("%04d", y);
        break;
      case 'm':
        n = run('m');
        // In "hh:mm" the mm prints minutes, while three or more letters still give a month name.
        if (after_hour && n <= 2) out += Format(n == 1 ? "%d" : "%02d", mi);
        else if (n == 1) out += IntToStr(mo);
        else if (n == 2) out += Format("%02d", mo);
        else if (mo >= 1) out += n == 3 ? kShortMonths[mo - 1] : kLongMonths[mo - 1];
        break;
      case 'd':
        n = run('d');
        if (n == 1) out += IntToStr(d);
        else if (n == 2) out += Format("%02d", d);
        else if (weekday >= 1) out += n == 3 ? kShortDays[weekday - 1] : kLongDays[weekday - 1];
        break;
      case 'h': n = run('h'); out += Format(n == 1 ? "%d" : "%02d", h); break;
      case 'n': n = run('n'); out += Format(n == 1 ? "%d" : "%02d", mi); break;
      case 's': n = run('s'); out += Format(n == 1 ? "%d" : "%02d", s); break;
      case 'z': n = run('z'); out += Format(n == 1 ? "%d" : "%03d", ms); break;
      default: n = 1; out += pattern[i]; break;
    }
    if (c == 'h') after_hour = true;
    else if (c != ' ' && c != ':' && c != '.' && c != '-' && c != '/') after_hour = false;
    // Every case sets n to at least 1; a new case that left it 0 would loop forever.
    i += n;
  }
  return out;
}
