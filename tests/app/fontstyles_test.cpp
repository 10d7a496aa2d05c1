/*
 * Checks that a set of font styles turns into a bit value and into words, and that the words turn
 * back into the same set.
 */
#include "app/fontstyles.h"

#include <gtest/gtest.h>

namespace {

TEST(FontStyles, BitsWordsAndBack) {
  // Bold counts 1 and underline 4, together 5; italic and strikeout add 10. The words run together
  // without a separator, strikeout before underline.
  const struct {
    TFontStyles style;
    Byte bits;
    const char* words;
  } cases[] = {
      {{}, 0, ""},
      {{fsBold}, 1, "fsBold"},
      {{fsBold, fsUnderline}, 5, "fsBoldfsUnderline"},
      {{fsItalic, fsStrikeOut}, 10, "fsItalicfsStrikeOut"},
      {{fsBold, fsItalic, fsUnderline, fsStrikeOut}, 15, "fsBoldfsItalicfsStrikeOutfsUnderline"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FontStylesToByte(c.style), c.bits);
    EXPECT_EQ(FontStylesToString(c.style), c.words);
    EXPECT_EQ(StringToFontStyles(c.words), c.style) << c.words;
  }
}

// Brackets, commas and order are ignored, but the word needs its "fs": "bold" gives the empty set.
TEST(FontStyles, WordsAreFoundAnywhere) {
  EXPECT_EQ(StringToFontStyles("[fsUnderline, fsBold]"), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(StringToFontStyles("bold"), TFontStyles{});
}

}  // namespace
