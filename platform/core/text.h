// Text helpers that behave the same whatever the user's locale: decimal numbers are always
// written with "." and read with "." or ",", letter case is folded for ASCII only, and the
// encodings a stored format fixes (UTF-16, Latin-1) are converted from and to UTF-8.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/core/types.h"

// printf into a string, with "." as the decimal separator whatever the process locale.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// Shortest text that reads back to the same value ("0.1", "1E20" style is not used:
// std::to_chars general form, e.g. "1e+20").
std::string FloatToStr(double value);
// Fixed number of decimals, e.g. FloatToStrF(2.5, 2) gives "2.50".
std::string FloatToStrF(double value, int decimals);
// Reads a whole text (surrounding blanks allowed) as a decimal number with "." or "," as
// separator. Answers False, leaving value alone, when the text is not a number.
bool TryStrToFloat(std::string_view text, double& value);
double StrToFloatDef(std::string_view text, double def);

std::string IntToStr(Int64 value);
bool TryStrToInt(std::string_view text, Integer& value);
bool TryStrToInt64(std::string_view text, Int64& value);
// Decimal, or hexadecimal after "$" or "0x"; surrounding blanks allowed.
Integer StrToIntDef(std::string_view text, Integer def);
Int64 StrToInt64Def(std::string_view text, Int64 def);

// ASCII letter case only: the stored formats' names are ASCII and must not depend on locale.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }
// <0, 0 or >0 as a compares with b ignoring ASCII letter case.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view text);
bool EndsText(std::string_view suffix, std::string_view text);

// Removes blanks and control characters (bytes up to 32) from both ends or one end.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Malformed input never fails: an invalid UTF-8 byte or a lone surrogate becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::string Latin1ToUtf8(std::string_view text);
// Characters above U+00FF become "?".
std::string Utf8ToLatin1(std::string_view text);
