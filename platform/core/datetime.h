// TDateTime (days since 1899-12-30, the fraction being the time of day) and its
// conversions. Negative values count days back but their fraction still runs forward from
// midnight: -1.25 is 1899-12-29 06:00.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/core/types.h"

// The difference between TDateTime day 0 and the Unix epoch, 1970-01-01.
constexpr double kUnixDateDelta = 25569.0;

bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
// Raise EConvertError on a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
// Answer False, with every field 0, for a value beyond the years 1 to 9999 or not a number.
bool DecodeDate(TDateTime value, int& year, int& month, int& day);
bool DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime value);

// Local date and time now.
TDateTime Now();
TDateTime Date();

// time_t counts seconds in UTC; the first pair converts without any time zone, the second
// through the local time zone, as file times are shown.
TDateTime UnixToDateTime(std::time_t value);
std::time_t DateTimeToUnix(TDateTime value);
TDateTime TimeTToLocalDateTime(std::time_t value);
std::time_t LocalDateTimeToTimeT(TDateTime value);

// Pattern letters, case-insensitive: yyyy yy (year), m mm mmm mmmm (month, or minute right
// after an hour), d dd ddd dddd (day, short and long English day names), h hh, n nn
// (minute), s ss, z zzz; text in single or double quotes is copied as it is, as is any
// other character. FormatDateTime("yyyy:mm:dd hh:nn:ss", t) gives the EXIF form.
std::string FormatDateTime(std::string_view pattern, TDateTime value);
