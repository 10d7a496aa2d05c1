// The decoders read a few formats as text, a line or a number at a time. Every input they
// are given reads text the same way, over its own byte reader (a byte, or -1 at the end).
#pragma once

#include <cstdio>
#include <string>

template <typename GetChar>
char* RawReadLine(GetChar get_char, char* str, int size) {
  if (size <= 0) return nullptr;
  int n = 0;
  int c = 0;
  while (n < size - 1 && (c = get_char()) >= 0) {
    str[n++] = char(c);
    if (c == '\n') break;
  }
  str[n] = 0;
  return n == 0 ? nullptr : str;
}

// One blank-separated token, at most 32 characters, converted by format.
template <typename GetChar>
int RawScanOne(GetChar get_char, const char* format, void* value) {
  int c = 0;
  do {
    if ((c = get_char()) < 0) return -1;
  } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  std::string token;
  do {
    token += char(c);
  } while (token.size() < 32 && (c = get_char()) >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != 0);
  return std::sscanf(token.c_str(), format, value);
}
