/*
 * Converts settings between text and typed values, storing a result only after the text has been
 * accepted.
 */
#include "app/settingvalues.h"

#include "platform/core/text.h"

std::string BoolToSettingText(bool value) { return value ? "True" : "False"; }

bool TryParseSettingBool(const std::string& text, bool& value) {
  const std::string word = Trim(text);
  if (SameText(word, "True")) {
    value = true;
    return true;
  }
  if (SameText(word, "False")) {
    value = false;
    return true;
  }
  // A number other than 0 reads as true: "2" and "-1" both do.
  Int64 number;
  if (!TryStrToInt64(word, number)) return false;
  value = number != 0;
  return true;
}

bool TryParseSettingInteger(const std::string& text, Int64 low, Int64 high, Int64& value) {
  Int64 number;
  if (!TryStrToInt64(text, number) || number < low || number > high) return false;
  value = number;
  return true;
}
