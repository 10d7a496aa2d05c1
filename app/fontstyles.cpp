/*
 * Converts a style set to a bit mask, and to and from joined words. Both text functions use one
 * table, so either reads what the other writes.
 */
#include "app/fontstyles.h"

#include <array>
#include <utility>

namespace {

// The order in which template files write the words.
constexpr std::array<std::pair<TFontStyle, const char*>, 4> kStyleWords = {{
    {fsBold, "fsBold"}, {fsItalic, "fsItalic"}, {fsStrikeOut, "fsStrikeOut"}, {fsUnderline, "fsUnderline"}}};

}  // namespace

Byte FontStylesToByte(TFontStyles style) {
  Byte bits = 0;
  // Bold with underline gives 1 + 4 = 5.
  if (style.Contains(fsBold)) bits |= 1;
  if (style.Contains(fsItalic)) bits |= 2;
  if (style.Contains(fsUnderline)) bits |= 4;
  if (style.Contains(fsStrikeOut)) bits |= 8;
  return bits;
}

std::string FontStylesToString(TFontStyles style) {
  std::string text;
  for (const auto& [s, word] : kStyleWords)
    if (style.Contains(s)) text += word;
  return text;
}

TFontStyles StringToFontStyles(const std::string& text) {
  TFontStyles style;
  // No word contains another, so a plain search splits "fsBoldfsUnderline" correctly without
  // separators.
  for (const auto& [s, word] : kStyleWords)
    if (text.find(word) != std::string::npos) style.Include(s);
  return style;
}
