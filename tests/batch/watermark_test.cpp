/*
 * Tests one watermark on bare layers, with no view or window. A watermark draws into the layers
 * whose addresses it is given, and computes their place from its zone, its offsets and the photo's
 * size. Setters push a changed option on to the layers at once. SetRealWatermarkXY goes the other
 * way and turns a layer's place into a zone and offsets. The tests cover both directions, and then
 * visibility, names and logos that cannot be loaded.
 */
#include "batch/watermark.h"

#include <gtest/gtest.h>

#include "app/watermarkdefaults.h"

namespace {

constexpr TWatermarkSize kPhoto{1000, 800};

TWatermarkOptions TextOptions() {
  TWatermarkOptions o{};
  DefaultWatermarkOptions(wtText, o);
  o.TextFont.Name = "DejaVu Sans";
  o.TextFont.Size = 40;
  return o;
}

// A text watermark whose main layer is then given a picture of exactly w x h, so that the
// placement arithmetic can be checked on round numbers.
struct TextFixture {
  // The layers are declared before the mark because it takes their addresses in its constructor,
  // and so they also outlive it.
  TPxLayer main, shadow;
  TWatermark mark;
  explicit TextFixture(TWatermarkOptions o = TextOptions(), int w = 200, int h = 50)
      : mark(2, 1, o, kPhoto, &main, &shadow) {
    // The mark is not told of this new size. The layer keeps its old place until a setter or a
    // drag makes the mark work with the new width and height.
    main.Bitmap().Allocate(w, h, px24RGB);
  }
};

TEST(Watermark, PlacementByZone) {
  struct Case {
    TWatermarkPosition zone;
    int x, y;
  };
  // With a 200 x 50 layer, right is 1000 - 10 - 200 = 790 and bottom is 800 - 10 - 50 = 740. The
  // centre is (1000 - 200) / 2 = 400 and (800 - 50) / 2 = 375, where the offsets of 10 play no
  // part.
  const Case cases[] = {{wpLeftTop, 10, 10}, {wpRightTop, 790, 10}, {wpLeftBottom, 10, 740},
                        {wpRightBottom, 790, 740}, {wpCenter, 400, 375}};
  for (const Case& c : cases) {
    TextFixture f;
    f.mark.SetShadowOffsetX(2);
    f.mark.SetShadowOffsetY(2);
    f.mark.SetPosX(10);
    f.mark.SetPosY(10);
    f.mark.SetPosition(c.zone);
    EXPECT_EQ(f.main.PosX, c.x) << int(c.zone);
    EXPECT_EQ(f.main.PosY, c.y) << int(c.zone);
    EXPECT_EQ(f.shadow.PosX, c.x + 2);
    EXPECT_EQ(f.shadow.PosY, c.y + 2);
  }
}

TEST(Watermark, DraggingTurnsThePositionIntoZoneAndOffsets) {
  struct Case {
    int left, top;
    TWatermarkPosition zone;
    int pos_x, pos_y;
  };
  // Horizontally the larger part decides. A layer from 450 to 650 has 50 left of the centre line
  // and 150 right of it, so it is a right one with offset 1000 - 650 = 350. Vertically only the
  // top edge counts: 400 is still top, while 401 is bottom with offset 800 - 50 - 401 = 349.
  const Case cases[] = {
      {450, 100, wpRightTop, 350, 100},     // across the centre line, mostly right
      {250, 100, wpLeftTop, 250, 100},      // left of it
      {350, 100, wpLeftTop, 350, 100},      // across it, mostly left
      {700, 100, wpRightTop, 100, 100},     // right of it
      {450, 600, wpRightBottom, 350, 150},  // below the middle: a bottom zone
      {100, 400, wpLeftTop, 100, 400},      // exactly on the middle counts as top
      {100, 401, wpLeftBottom, 100, 349},
  };
  for (const Case& c : cases) {
    TextFixture f;
    f.mark.SetShadowOffsetX(3);
    f.mark.SetShadowOffsetY(4);
    f.main.PosX = c.left;
    f.main.PosY = c.top;
    f.mark.SetRealWatermarkXY();
    EXPECT_EQ(f.mark.Position(), c.zone) << c.left << "," << c.top;
    EXPECT_EQ(f.mark.PosX(), c.pos_x) << c.left << "," << c.top;
    EXPECT_EQ(f.mark.PosY(), c.pos_y) << c.left << "," << c.top;
    EXPECT_EQ(f.shadow.PosX, c.left + 3);
    EXPECT_EQ(f.shadow.PosY, c.top + 4);
    // Placing again from the new options puts the layer where it was dropped.
    f.mark.SetPosX(f.mark.PosX());
    EXPECT_EQ(f.main.PosX, c.left);
    EXPECT_EQ(f.main.PosY, c.top);
  }
}

// With an edge exactly on x = 500 the layer counts as neither left of the line, right of it nor
// across it. The zone and both offsets then keep their former values.
TEST(Watermark, AnEdgeOnTheCentreLineChangesNoOption) {
  for (int left : {500, 300}) {  // the left edge, then the right edge (300 + 200) on x = 500
    TextFixture f;
    const TWatermarkOptions before = f.mark.WatermarkOptions();
    f.main.PosX = left;
    f.main.PosY = 100;
    f.mark.SetRealWatermarkXY();
    EXPECT_EQ(f.mark.WatermarkOptions(), before) << left;
  }
}

TEST(Watermark, TextLayersFollowTheText) {
  TWatermarkOptions o = TextOptions();
  o.PositionZone = wpRightBottom;
  TPxLayer main, shadow;
  TWatermark mark(2, 1, o, kPhoto, &main, &shadow);
  EXPECT_TRUE(main.Visible);
  EXPECT_TRUE(shadow.Visible);
  // The right edge stands at 1000 - 10 = 990, whatever width the font gives the text.
  EXPECT_EQ(main.PosX + main.Width(), 990);
  EXPECT_EQ(shadow.Width(), main.Width());
  EXPECT_EQ(shadow.PosX, main.PosX + 2);
  // A longer text keeps the left edge until the next placement.
  const int left = main.PosX, width = main.Width();
  mark.SetText("Sample watermark, longer");
  EXPECT_GT(main.Width(), width);
  EXPECT_EQ(main.PosX, left);
  // Setting an offset places the layer again even when the value is the same, which brings the
  // right edge back to 990.
  mark.SetPosX(10);
  EXPECT_EQ(main.PosX + main.Width(), 990);
  // No text: the main layer hides, the shadow stays as it was.
  mark.SetText("");
  EXPECT_FALSE(main.Visible);
  EXPECT_TRUE(shadow.Visible);
  EXPECT_EQ(mark.Name(), "[No Text]");
  mark.SetText("Back");
  EXPECT_TRUE(main.Visible);
  mark.SetShadow(false);
  EXPECT_FALSE(shadow.Visible);
  mark.SetShadow(true);
  EXPECT_TRUE(shadow.Visible);
}

TEST(Watermark, AFontThatCannotDrawHidesBothLayersUntilItCanAgain) {
  TPxLayer main, shadow;
  TWatermark mark(2, 1, TextOptions(), kPhoto, &main, &shadow);
  TWatermarkFont font = mark.TextFont();
  // No text can be drawn at size 0. Unlike an empty text, which leaves the shadow showing, this
  // hides both layers.
  font.Size = 0;
  mark.SetTextFont(font);
  EXPECT_FALSE(main.Visible);
  EXPECT_FALSE(shadow.Visible);
  font.Size = 30;
  mark.SetTextFont(font);
  EXPECT_TRUE(main.Visible);
  EXPECT_TRUE(shadow.Visible);
}

TEST(Watermark, LayerSettingsComeFromTheOptions) {
  TWatermarkOptions o = TextOptions();
  o.TextBlending = roScreen;
  o.TextOpasity = 200;
  o.SBlending = roMul;
  o.SOpasity = 90;
  TPxLayer main, shadow;
  TWatermark mark(2, 1, o, kPhoto, &main, &shadow);
  EXPECT_EQ(main.Operation, roScreen);
  EXPECT_EQ(main.Transparency, 200);
  EXPECT_EQ(shadow.Operation, roMul);
  EXPECT_EQ(shadow.Transparency, 90);
  mark.SetTextBlending(roHue);
  mark.SetShadowOpasity(10);
  EXPECT_EQ(main.Operation, roHue);
  EXPECT_EQ(shadow.Transparency, 10);

  TWatermarkOptions l{};
  DefaultWatermarkOptions(wtLines, l);
  l.PositionZone = wpCenter;
  TPxLayer lines;
  // The stray 33 shows that the lines' layer is really moved to 0, 0. It covers the whole photo,
  // so the centre zone set above has no effect on it.
  lines.PosX = 33;
  TWatermark cross(3, l, kPhoto, &lines);
  EXPECT_EQ(lines.PosX, 0);
  EXPECT_EQ(lines.PosY, 0);
  EXPECT_EQ(lines.Width(), 1000);
  EXPECT_EQ(lines.Height(), 800);
  EXPECT_EQ(lines.Transparency, 60);
  EXPECT_EQ(cross.Name(), "Lines");
}

TEST(Watermark, Names) {
  struct Case {
    TWatermarkType type;
    const char* text;
    const char* path;
    const char* name;
  };
  // Each type takes its name from its own source. The "x" given as text must not show up for a
  // logo or for lines, and a logo uses only the last part of its path.
  const Case cases[] = {{wtText, "Photo", "", "Photo"}, {wtText, "", "", "[No Text]"},
                        {wtLogo, "x", "/a/b/logo.png", "logo.png"}, {wtLogo, "x", "", "[No Image File]"},
                        {wtLines, "x", "", "Lines"}, {wtExif, "x", "", ""}};
  for (const Case& c : cases) {
    TWatermarkOptions o = TextOptions();
    o.WatermarkType = c.type;
    o.Text = c.text;
    o.LPath = c.path;
    TPxLayer main;
    TWatermark mark(1, o, kPhoto, &main);
    EXPECT_EQ(mark.Name(), c.name);
  }
}

TEST(Watermark, AMissingLogoHidesItsLayer) {
  TWatermarkOptions o{};
  DefaultWatermarkOptions(wtLogo, o);
  o.LPath = "/nonexistent/logo.png";
  TPxLayer main;
  TWatermark mark(1, o, kPhoto, &main);
  EXPECT_FALSE(main.Visible);
  // A refresh takes over the new photo size even when there is no image to draw, and it must not
  // make the empty layer visible.
  mark.RefreshWatermark({500, 400});
  EXPECT_FALSE(main.Visible);
  EXPECT_EQ(mark.ImageMainSize(), (TWatermarkSize{500, 400}));
}

}  // namespace
