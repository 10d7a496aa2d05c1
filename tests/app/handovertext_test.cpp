/*
 * Checks how start parameters are joined by a bar into one text, and how such a text is split into
 * two again.
 */
#include "app/handovertext.h"

#include <gtest/gtest.h>

namespace {

TEST(HandOverText, BuiltFromTheFirstOneOrTwoParameters) {
  EXPECT_EQ(BuildHandOverText({}), "");
  EXPECT_EQ(BuildHandOverText({"/p/a.jpg"}), "/p/a.jpg");
  EXPECT_EQ(BuildHandOverText({"camera", "Canon EOS"}), "camera|Canon EOS");
  EXPECT_EQ(BuildHandOverText({"drive", "/media/x", "ignored"}), "drive|/media/x");
}

// Later bars stay in the second part, so "camera|Nikon|D90" gives "camera" and "Nikon|D90". Text
// without a bar goes whole into the first part.
TEST(HandOverText, SplitAtTheFirstBar) {
  const struct {
    const char* text;
    const char* param1;
    const char* param2;
  } cases[] = {
      {"/p/a.jpg", "/p/a.jpg", ""},
      {"camera|Nikon|D90", "camera", "Nikon|D90"},
      {"drive|", "drive", ""},
      {"|x", "", "x"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const auto [p1, p2] = SplitHandOverText(c.text);
    EXPECT_EQ(p1, c.param1) << c.text;
    EXPECT_EQ(p2, c.param2) << c.text;
  }
}

}  // namespace
