/*
 * Checks the starting values a new watermark gets and the comparisons that detect edits. The
 * defaults are written into a struct the caller supplies, so each test prepares one first, and the
 * second test relies on the same comparison that the third probes with single-field changes.
 */
#include "app/watermarkdefaults.h"

#include <gtest/gtest.h>

namespace {

TEST(WatermarkDefaults, TextSitsLeftBottomEverythingElseRightBottom) {
  for (TWatermarkType type : {wtText, wtLogo, wtLines, wtExif, wtQRCode, wt}) {
    TWatermarkOptions options{};
    DefaultWatermarkOptions(type, options);
    EXPECT_EQ(options.WatermarkType, type);
    EXPECT_EQ(options.PositionZone, type == wtText ? wpLeftBottom : wpRightBottom);
  }
}

TEST(WatermarkDefaults, TheFieldsOfANewWatermark) {
  TWatermarkOptions options{};
  options.LinesBlending = roScreen;  // the caller's value stays
  DefaultWatermarkOptions(wtLogo, options);
  // Starts zeroed, so a default written to a field not listed below also shows up as a difference.
  TWatermarkOptions expected{};
  expected.WatermarkType = wtLogo;
  expected.PositionZone = wpRightBottom;
  expected.PosX = expected.PosY = 10;
  expected.Text = "Sample watermark";
  expected.TextFont = {"Verdana", 52, 0x2C79EC, {}};
  expected.TextOpasity = 256;
  expected.Shadow = true;
  expected.SOffsetX = expected.SOffsetY = 2;
  expected.SBlur = 2;
  expected.SOpasity = 160;
  expected.LOpasity = 256;
  expected.LScale = 100;
  expected.LinesColor = 0xA4A0A0;
  expected.LinesOpasity = 60;
  expected.LinesECenterX = 24;
  expected.LinesECenterY = 13;
  expected.LinesThickness = 30;
  expected.LinesBlending = roScreen;
  EXPECT_TRUE(SameWatermarkOptions(expected, options));
}

TEST(WatermarkDefaults, ComparisonsSeeEveryField) {
  TWatermarkOptions a{};
  DefaultWatermarkOptions(wtText, a);
  TWatermarkOptions b = a;
  b.TextFont.Style.Include(fsItalic);
  EXPECT_FALSE(SameWatermarkOptions(a, b));
  // Copying again drops the italic style; otherwise that difference alone would satisfy the next
  // check.
  b = a;
  b.LPath = "/logo.png";
  EXPECT_FALSE(SameWatermarkOptions(a, b));

  // Declared without braces, so their equality depends on the type initialising its own members.
  TRenderOptions neutral, changed;
  EXPECT_TRUE(SameRenderOptions(neutral, changed));
  changed.Gamma = 1.0000001;
  EXPECT_FALSE(SameRenderOptions(neutral, changed));
  // Undoes the Gamma change, leaving GChannel as the sole difference.
  changed = neutral;
  changed.GChannel = 1;
  EXPECT_FALSE(SameRenderOptions(neutral, changed));
}

}  // namespace
