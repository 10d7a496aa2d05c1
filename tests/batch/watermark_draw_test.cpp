/*
 * Checks that text, logo and line watermarks change the right pixels of a picture, by drawing on
 * synthetic 24-bit photos and comparing bytes. A typical test draws on one photo, keeps an equal
 * one untouched, and reduces the difference to a bounding box, a pixel count or a few probed
 * points. Expected places come from WatermarkOrigin or from arithmetic on the 1000 x 800 photo.
 * The blend test composes the same marks through the layer renderer and demands identical bytes.
 * The last test sends extreme numbers through the file reader and straight into the drawing, under
 * a memory limit and a clock.
 */
#include "batch/watermark_draw.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "batch/watermark_file.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/render.h"
#include "tests/support/test_support.h"

namespace {

// Even sizes keep the centre exact at (500, 400), and the falling diagonal follows y = 0.8 x. The
// points probed in the line tests are worked out from these two facts.
constexpr int kW = 1000, kH = 800;
constexpr TColor kGray = 0x808080;

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty while right < left
  bool Empty() const { return right < left; }
};

TPxBitmap Photo(TColor color = kGray) {
  TPxBitmap photo(kW, kH, px24RGB);
  photo.Fill(color);
  return photo;
}

// A photo whose every pixel differs from its neighbours, so every blend mode has something
// to work on.
TPxBitmap PatternPhoto() {
  // Byte() keeps the low eight bits, so the values wrap: x = 40, y = 0 gives 280, stored as 24.
  // Each channel weighs x and y differently, which gives the blend modes unequal channels to mix.
  TPxBitmap photo(kW, kH, px24RGB);
  for (int y = 0; y < kH; ++y) {
    Byte* row = photo.GetScanLine(y);
    for (int x = 0; x < kW; ++x) {
      row[3 * x] = Byte(x * 7 + y);
      row[3 * x + 1] = Byte(y * 3 + x / 5);
      row[3 * x + 2] = Byte((x ^ y) * 5);
    }
  }
  return photo;
}

// Smallest rectangle around the pixels whose three bytes differ. The start values are inverted
// (left 1000, right -1), so the first differing pixel replaces all four sides and equal pictures
// return a box that is Empty. Both pictures must be 24-bit, of the same size and no larger than kW
// x kH, or left and top would start too low.
Box ChangedBox(const TPxBitmap& before, const TPxBitmap& after) {
  Box b{kW, kH, -1, -1};
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x)
      if (std::memcmp(before.GetScanLine(y) + 3 * x, after.GetScanLine(y) + 3 * x, 3) != 0) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Compares Width * 3 bytes in each row, so padding at the end of a scan line does not count. The
// sizes are compared first because the loop reads both pictures with the dimensions of a.
bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.GetScanLine(y), b.GetScanLine(y), size_t(a.Width()) * 3) != 0) return false;
  return true;
}

// Opaque, sharp text without a shadow: 256 is full opacity, and o{} leaves blur and shadow at
// zero. The colour 0x0000FF has red in its low byte while a scan line holds red at index 2, which
// is why the tests look for 255 in px[2].
TWatermarkOptions TextOptions(TWatermarkPosition zone) {
  TWatermarkOptions o{};
  o.WatermarkType = wtText;
  o.PositionZone = zone;
  o.PosX = 10;
  o.PosY = 10;
  o.Text = "Brackwater";
  o.TextFont = {"DejaVu Sans", 40, 0x0000FF, {}};
  o.TextOpasity = 256;
  return o;
}

// Opaque white lines, 10 pixels thick. The centre value goes to both axes and is the percentage of
// the picture, around its middle, that stays free of lines.
TWatermarkOptions LinesOptions(int angle, int centre) {
  TWatermarkOptions o{};
  o.WatermarkType = wtLines;
  o.LinesColor = 0xFFFFFF;
  o.LinesOpasity = 256;
  o.LinesThickness = 10;
  o.LinesAngle = angle;
  o.LinesECenterX = o.LinesECenterY = centre;
  return o;
}

TEST(WatermarkOrigin, CornersAndCentre) {
  struct Case {
    TWatermarkPosition zone;
    int w, h;
    TWatermarkPoint expected;
  };
  // Right and bottom zones measure the offset back from the far edge: 1000 - 200 - 10 = 790 and
  // 800 - 50 - 20 = 730. The centre ignores PosX and PosY and halves each size separately, so 201
  // x 51 gives 500 - 100 = 400 and 400 - 25 = 375, the same as 200 x 50. A mark larger than the
  // photo is not clamped: 1000 - 1100 - 10 = -110.
  const Case cases[] = {
      {wpLeftTop, 200, 50, {10, 20}},       {wpRightTop, 200, 50, {790, 20}},
      {wpLeftBottom, 200, 50, {10, 730}},   {wpRightBottom, 200, 50, {790, 730}},
      {wpCenter, 200, 50, {400, 375}},      {wpCenter, 201, 51, {400, 375}},
      {wpRightBottom, 1100, 900, {-110, -120}},
  };
  for (const Case& c : cases) {
    TWatermarkOptions o{};
    o.PositionZone = c.zone;
    o.PosX = 10;
    o.PosY = 20;
    EXPECT_EQ(WatermarkOrigin(o, kW, kH, c.w, c.h), c.expected) << int(c.zone) << " " << c.w;
  }
}

TEST(WatermarkDraw, TextLandsInItsZone) {
  for (TWatermarkPosition zone : {wpLeftTop, wpRightTop, wpLeftBottom, wpRightBottom, wpCenter}) {
    const TWatermarkOptions o = TextOptions(zone);
    TPxBitmap text;
    ASSERT_TRUE(RenderWatermarkText(o, text));
    // The exact size depends on how the font is rendered, so the limits are wide.
    EXPECT_GT(text.Width(), 150);
    EXPECT_LT(text.Width(), 300);
    EXPECT_GT(text.Height(), 35);
    EXPECT_LT(text.Height(), 60);
    const TWatermarkPoint at = WatermarkOrigin(o, kW, kH, text.Width(), text.Height());
    const TPxBitmap before = Photo();
    TPxBitmap image = Photo();
    DrawTextWatermark(image, o);
    const Box b = ChangedBox(before, image);
    ASSERT_FALSE(b.Empty()) << int(zone);
    // The ink lies inside the picture placed at its origin, and fills most of it.
    EXPECT_GE(b.left, at.X);
    EXPECT_GE(b.top, at.Y);
    // Box sides are inclusive and the picture's last column is at.X + width - 1, hence the strict
    // comparison. The slack of 6 and 8 pixels below leaves room for empty margins beside the first
    // and last letters.
    EXPECT_LT(b.right, at.X + text.Width());
    EXPECT_LT(b.bottom, at.Y + text.Height());
    EXPECT_LE(b.left - at.X, 6);
    EXPECT_GE(b.right - at.X, text.Width() - 8);
  }
}

TEST(WatermarkDraw, ShadowSitsAtItsOffsetBelowTheText) {
  TWatermarkOptions o = TextOptions(wpLeftTop);
  o.Shadow = true;
  o.SColor = 0x000000;
  o.SOpasity = 256;
  o.SOffsetX = 30;
  o.SOffsetY = 40;
  TPxBitmap plain = Photo(), shadowed = Photo();
  const TPxBitmap before = Photo();
  // The two sets of options differ in the Shadow flag alone, so any difference between the boxes
  // is due to the shadow.
  TWatermarkOptions no_shadow = o;
  no_shadow.Shadow = false;
  DrawTextWatermark(plain, no_shadow);
  DrawTextWatermark(shadowed, o);
  const Box p = ChangedBox(before, plain), s = ChangedBox(before, shadowed);
  // Both offsets are positive, so the text still sets the left and top edges, while the unblurred
  // shadow sets the right and bottom ones, 30 and 40 pixels further out.
  EXPECT_EQ(s.left, p.left);
  EXPECT_EQ(s.top, p.top);
  EXPECT_EQ(s.right, p.right + 30);
  EXPECT_EQ(s.bottom, p.bottom + 40);
  // The text is drawn over its shadow: its own pixels are the text colour.
  TPxBitmap text;
  ASSERT_TRUE(RenderWatermarkText(o, text));
  int red = 0, black = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Byte* px = shadowed.GetScanLine(y) + 3 * x;
      // On a gray photo pure black comes from the shadow, where the text does not cover it. Soft
      // letter edges match neither colour, so the limits below are far under the full ink area.
      red += px[0] == 0 && px[1] == 0 && px[2] == 255;
      black += px[0] == 0 && px[1] == 0 && px[2] == 0;
    }
  EXPECT_GT(red, 500);
  EXPECT_GT(black, 200);
}

TEST(WatermarkDraw, EmptyTextOrSizeDrawsNothing) {
  // Each case takes away one thing the text needs, first the characters and then the size. The
  // renderer reports false, and DrawWatermarks must leave the photo unchanged.
  for (const auto& [text, size] : {std::pair<const char*, int>{"", 40}, {"Photo", 0}}) {
    TWatermarkOptions o = TextOptions(wpCenter);
    o.Text = text;
    o.TextFont.Size = size;
    TPxBitmap picture;
    EXPECT_FALSE(RenderWatermarkText(o, picture));
    TPxBitmap image = Photo();
    DrawWatermarks(image, {o});
    EXPECT_TRUE(SamePixels(image, Photo()));
  }
}

TEST(WatermarkDraw, BlurSpreadsTheShapeAndOpacityMixes) {
  TWatermarkOptions sharp = TextOptions(wpLeftTop), blurred = sharp;
  blurred.TextBlur = 30;  // 3 pixels
  TPxBitmap a, b;
  ASSERT_TRUE(RenderWatermarkText(sharp, a));
  ASSERT_TRUE(RenderWatermarkText(blurred, b));
  // Blur must not alter the width, because the loop below reads both alpha channels at the same x.
  ASSERT_EQ(a.Width(), b.Width());
  int covered_a = 0, covered_b = 0, full_a = 0, full_b = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const Byte va = a.AlphaChannel().GetScanLine(y)[x], vb = b.AlphaChannel().GetScanLine(y)[x];
      covered_a += va > 0;
      covered_b += vb > 0;
      full_a += va == 255;
      full_b += vb == 255;
    }
  // Blurring trades solid ink for soft edges: more pixels get some coverage while fewer keep the
  // full 255.
  EXPECT_GT(covered_b, covered_a * 3 / 2);
  EXPECT_LT(full_b, full_a / 2);

  // Half opacity puts a fully covered pixel halfway between photo and text colour.
  TWatermarkOptions half = sharp;
  // 128 of 256 is half, so red over black becomes 255 * 128 / 256, about 128, with one step
  // allowed for rounding.
  half.TextOpasity = 128;
  TPxBitmap image = Photo(0x000000);
  DrawTextWatermark(image, half);
  int halfway = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.AlphaChannel().GetScanLine(y)[x] == 255) {
        // The text starts at (10, 10), so pixel (x, y) of its picture lies at (10 + x, 10 + y) in
        // the photo. Partly covered pixels are skipped, as their red would be lower.
        const Byte* px = image.GetScanLine(10 + y) + 3 * (10 + x);
        EXPECT_NEAR(px[2], 128, 1);
        EXPECT_EQ(px[0], 0);
        ++halfway;
      }
  // Without a minimum count the loop would also pass if no pixel were fully covered.
  EXPECT_GT(halfway, 100);
  TWatermarkOptions none = sharp;
  none.TextOpasity = 0;
  TPxBitmap untouched = Photo();
  DrawTextWatermark(untouched, none);
  EXPECT_TRUE(SamePixels(untouched, Photo()));
}

TEST(WatermarkDraw, LogoScaledIntoItsCorner) {
  bwtest::TempDir dir;
  TPxBitmap logo(200, 100, px24RGB);
  logo.Fill(0x00FF00);
  auto io = TPxImageIO::CreateFromBitmap(&logo);
  io->SaveToFile(dir.file("logo.bmp"));
  struct Case {
    int scale;
    TWatermarkPosition zone;
    Box expected;
  };
  // The sides are inclusive, so 200 pixels from 10 end at 209. At 50 per cent the logo is 100 x 50
  // and starts at 1000 - 100 - 10 = 890 and 800 - 50 - 10 = 740. At 150 per cent it is 300 x 150
  // and starts at 500 - 150 = 350 and 400 - 75 = 325.
  const Case cases[] = {
      {100, wpLeftTop, {10, 10, 209, 109}},
      {50, wpRightBottom, {890, 740, 989, 789}},
      {150, wpCenter, {350, 325, 649, 474}},
  };
  for (const Case& c : cases) {
    TWatermarkOptions o{};
    o.WatermarkType = wtLogo;
    o.PositionZone = c.zone;
    o.PosX = o.PosY = 10;
    o.LPath = dir.file("logo.bmp");
    o.LScale = c.scale;
    o.LOpasity = 256;
    TPxBitmap image = Photo();
    DrawWatermarks(image, {o});
    const Box b = ChangedBox(Photo(), image);
    EXPECT_EQ(b.left, c.expected.left) << c.scale;
    EXPECT_EQ(b.top, c.expected.top) << c.scale;
    EXPECT_EQ(b.right, c.expected.right) << c.scale;
    EXPECT_EQ(b.bottom, c.expected.bottom) << c.scale;
  }
  // A logo file that does not exist draws nothing and raises nothing; an exception escaping from
  // DrawWatermarks would fail the test.
  TWatermarkOptions missing{};
  missing.WatermarkType = wtLogo;
  missing.LPath = dir.file("nothing.bmp");
  missing.LScale = 100;
  missing.LOpasity = 256;
  TPxBitmap image = Photo();
  DrawWatermarks(image, {missing});
  EXPECT_TRUE(SamePixels(image, Photo()));
}

TEST(WatermarkDraw, LinesFollowTheAngle) {
  struct Case {
    int angle;
    std::vector<std::pair<int, int>> on, off;  // points that change, points that stay
  };
  // A thickness of 10 reaches about 5 pixels to each side of the axis, so points 4 away (496 and
  // 504) must be covered and points 10 away (490 and 510) must stay clear. On the diagonal x = 997
  // gives y = 797.6, probed at 798.
  const Case cases[] = {
      // the two diagonals
      {0, {{2, 1}, {997, 798}, {997, 1}, {2, 798}, {500, 400}}, {{500, 10}, {10, 400}, {990, 400}}},
      // one vertical line through the centre
      {50, {{500, 0}, {500, 400}, {496, 799}, {504, 200}}, {{490, 400}, {510, 400}, {0, 0}, {999, 799}}},
      // one horizontal line through the centre
      {-50, {{0, 400}, {500, 400}, {999, 396}, {200, 404}}, {{500, 390}, {500, 410}, {0, 0}, {999, 799}}},
  };
  for (const Case& c : cases) {
    TPxBitmap image = Photo(0x000000);
    DrawLinesWatermark(image, LinesOptions(c.angle, 0));
    // White lines on a black photo make one byte of the pixel enough. The limit of 100 instead of
    // 255 accepts edge pixels that the line covers in part.
    for (auto [x, y] : c.on) EXPECT_GT(image.GetScanLine(y)[3 * x], 100) << c.angle << " at " << x << "," << y;
    for (auto [x, y] : c.off) EXPECT_EQ(image.GetScanLine(y)[3 * x], 0) << c.angle << " at " << x << "," << y;
  }
}

TEST(WatermarkDraw, LinesLeaveTheCentreEmptyWhenAsked) {
  // The 30 is a percentage: 30 per cent of the half sizes 500 and 400 gives the 150 and 120 named
  // below.
  TPxBitmap gap = Photo(0x000000), full = Photo(0x000000);
  DrawLinesWatermark(gap, LinesOptions(0, 30));
  DrawLinesWatermark(full, LinesOptions(0, 0));
  // The cleared rectangle reaches 150 pixels to either side and 120 up and down.
  for (auto [x, y] : {std::pair{500, 400}, {400, 320}, {600, 480}}) {
    // The probed points lie on the diagonal, (400, 320) being 100 and 80 from the centre. The full
    // picture proves that a line passes there when no gap is asked for.
    EXPECT_EQ(gap.GetScanLine(y)[3 * x], 0) << x << "," << y;
    EXPECT_GT(full.GetScanLine(y)[3 * x], 100) << x << "," << y;
  }
  // (330, 264) is 170 to the left of the centre, just outside the cleared rectangle, so the
  // diagonal must show again.
  for (auto [x, y] : {std::pair{330, 264}, {670, 536}}) EXPECT_GT(gap.GetScanLine(y)[3 * x], 100) << x << "," << y;
}

// The save threads draw lines band by band; the view shows the whole picture as one layer.
// Both must give the layer renderer's result, for every blend mode.
TEST(WatermarkDraw, EveryBlendModeEqualsTheLayerRenderer) {
  const TPxBitmap photo = PatternPhoto();
  TWatermarkOptions text = TextOptions(wpCenter);
  text.TextFont.Size = 90;
  text.TextFont.Color = 0x3C8CDC;
  // Both pictures are rendered once, before the loop sets opacity and blending, so in the expected
  // result those two enter through the renderer's arguments.
  TPxBitmap text_picture;
  ASSERT_TRUE(RenderWatermarkText(text, text_picture));
  TWatermarkOptions lines = LinesOptions(20, 10);
  lines.LinesColor = 0x50A0F0;
  TPxBitmap lines_picture;
  ASSERT_TRUE(RenderWatermarkLines(lines, kW, kH, lines_picture));
  const TWatermarkPoint at = WatermarkOrigin(text, kW, kH, text_picture.Width(), text_picture.Height());
  for (int op = 0; op < kRenderOperationCount; ++op) {
    text.TextBlending = lines.LinesBlending = TPxRenderOperation(op);
    text.TextOpasity = lines.LinesOpasity = 200;
    TPxBitmap drawn = photo, expected = photo;
    DrawWatermarks(drawn, {lines, text});
    // Lines go first and text second, as in the array given to DrawWatermarks. Where the marks
    // overlap, the other order could give different bytes.
    RenderToTPxBitmapEx(lines_picture, expected, 0, 0, kW, kH, 0, 0, kW, kH, 200, rfNone, TPxRenderOperation(op), 1.0);
    RenderToTPxBitmapEx(text_picture, expected, at.X, at.Y, text_picture.Width(), text_picture.Height(), 0, 0,
                        text_picture.Width(), text_picture.Height(), 200, rfNone, TPxRenderOperation(op), 1.0);
    EXPECT_TRUE(SamePixels(drawn, expected)) << "operation " << op;
    // Catches a mode that draws nothing on either side and would therefore pass the comparison
    // above.
    EXPECT_FALSE(SamePixels(drawn, photo)) << "operation " << op;
  }
}

TEST(WatermarkDraw, ThreadsDrawAtOnceWithTheSameResult) {
  bwtest::TempDir dir;
  TPxBitmap logo(60, 40, px24RGB);
  logo.Fill(0xFF00FF);
  TPxImageIO::CreateFromBitmap(&logo)->SaveToFile(dir.file("logo.bmp"));
  TWatermarkOptions text = TextOptions(wpRightBottom);
  text.Shadow = true;
  text.SOpasity = 170;
  text.SBlur = 20;
  TWatermarkOptions mark{};
  mark.WatermarkType = wtLogo;
  mark.LPath = dir.file("logo.bmp");
  mark.LScale = 80;
  mark.LOpasity = 256;
  const TWatermarksArray all{LinesOptions(0, 20), text, mark};
  TPxBitmap reference = PatternPhoto();
  DrawWatermarks(reference, all);
  std::vector<TPxBitmap> images(4, PatternPhoto());
  std::vector<std::thread> threads;
  // Each thread has its own image, while the options and the logo file they name are shared. The
  // captured references stay valid because the vector is not resized and the join loop finishes
  // before images and all leave scope.
  for (TPxBitmap& image : images) threads.emplace_back([&image, &all] { DrawWatermarks(image, all); });
  for (std::thread& t : threads) t.join();
  for (const TPxBitmap& image : images) EXPECT_TRUE(SamePixels(image, reference));
}

// Runs `body` with this process's address space allowed to grow by at most `extra_bytes`,
// then lifts the limit: a drawing that would take all the machine's memory fails (an
// allocation refused) instead of taking it.
template <class Body>
void WithAddressSpaceLimit(rlim_t extra_bytes, Body body) {
  // The first number in /proc/self/statm is the process's total size in pages, so the new limit is
  // pages * page size + extra_bytes. If the file cannot be read, pages stays 0 and the assertion
  // returns before the body runs.
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  // Only the soft limit is lowered. An ordinary process could not raise a lowered hard limit
  // again.
  rlimit tight = old;
  tight.rlim_cur = std::min(old.rlim_max, rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + extra_bytes);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  // A destructor restores the limit even when the body throws, for instance std::bad_alloc after a
  // refused allocation; otherwise the tests that follow would run under it.
  struct Lift {
    rlimit old;
    ~Lift() { setrlimit(RLIMIT_AS, &old); }
  } lift{old};
  body();
}

// The index of the first watermark that, drawn alone on a small gray picture, leaves it as
// it was; -1 when every one drew.
int FirstThatDrawsNothing(const TWatermarksArray& watermarks) {
  TPxBitmap plain(67, 45, px24RGB);
  plain.Fill(kGray);
  for (size_t i = 0; i < watermarks.size(); ++i) {
    // A fresh copy for each mark keeps the pixels of an earlier one from hiding that a later one
    // drew nothing.
    TPxBitmap picture = plain;
    DrawWatermarks(picture, {watermarks[i]});
    if (SamePixels(picture, plain)) return int(i);
  }
  return -1;
}

// A shared template whose numbers lie far beyond the options window's (a blur of two billion
// once ended the process in the blur's weight table, one of twenty million ran for minutes,
// a logo at 65536 per cent took 1.4 GB for a 67 x 45 picture) draws on a 67 x 45 picture in
// moments and within a bounded memory; so do such numbers handed to the drawing directly.
TEST(WatermarkDraw, NumbersBeyondTheWindowsRangesDrawInBoundedTimeAndMemory) {
  bwtest::TempDir dir;
  TPxBitmap logo(67, 45, px24RGB);
  logo.Fill(0x00FF00);
  TPxImageIO::CreateFromBitmap(&logo)->SaveToFile(dir.file("logo.bmp"));
  const std::string text = "Text=Blur\nFontName=DejaVu Sans\nFontSize=40\nPositionZone=0\nPosX=0\nPosY=0\n";
  // The reader pulls these numbers into its ranges (blur to 100, scale and font size to 500), so
  // the sections exercise the drawing at the upper end of what a file can ask for. Keys left out
  // take the reader's defaults, which are visible ones.
  const std::string sections[] = {
      text + "TextBlur=2147483647\nSBlur=2147483647\nShadow=True\n",
      text + "TextBlur=20000000\nShadow=False\n",
      "WatermarkType=1\nLPath=" + dir.file("logo.bmp") + "\nLScale=99999\nPositionZone=0\n",
      "WatermarkType=1\nLPath=" + dir.file("logo.bmp") + "\nLScale=65536\nPositionZone=0\n",
      "Text=I\nFontName=DejaVu Sans\nFontSize=2147483647\nPositionZone=4\n",
      "WatermarkType=2\nLiColor=255\nLiThickness=2147483647\nLiAngle=2147483647\nLiECenterX=-9\nLiECenterY=-9\n",
  };
  std::string file_text = "[General]\nWatermarkNum=" + std::to_string(std::size(sections)) + "\n";
  for (size_t i = 0; i < std::size(sections); ++i) file_text += "[Watermark" + std::to_string(i) + "]\n" + sections[i];
  bwtest::WriteFileText(dir.file("shared.bwt"), file_text);
  const TWatermarksArray read = ReadWatermarksFile(dir.file("shared.bwt"));
  // A lost section has to be caught here, since FirstThatDrawsNothing looks at nothing beyond the
  // array it gets.
  ASSERT_EQ(read.size(), std::size(sections));

  // These marks bypass the reader, so the drawing itself has to bound them. At 99999 per cent a 67
  // x 45 logo would be about 67,000 x 45,000 pixels, some 9 GB at three bytes each, against the 1
  // GiB allowed below.
  TWatermarkOptions blurred = TextOptions(wpLeftTop);
  blurred.PosX = blurred.PosY = 0;
  blurred.TextBlur = INT_MAX;
  blurred.Shadow = true;
  blurred.SBlur = INT_MAX;
  blurred.SOpasity = 256;
  TWatermarkOptions scaled{};
  scaled.WatermarkType = wtLogo;
  scaled.LPath = dir.file("logo.bmp");
  scaled.LScale = 99999;
  scaled.LOpasity = 256;
  const TWatermarksArray direct{blurred, scaled};

  // Starting from 0 instead of -1 makes the checks fail if WithAddressSpaceLimit returns early
  // without running the body.
  int from_file = 0, handed = 0;
  const auto start = std::chrono::steady_clock::now();
  WithAddressSpaceLimit(rlim_t(1) << 30, [&] {
    from_file = FirstThatDrawsNothing(read);
    handed = FirstThatDrawsNothing(direct);
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(from_file, -1) << "the file's watermark " << from_file << " drew nothing";
  EXPECT_EQ(handed, -1) << "the watermark handed over directly " << handed << " drew nothing";
  EXPECT_LT(seconds, 20);
}

}  // namespace
