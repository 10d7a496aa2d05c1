// Black and white values of a wide grey image: found from the samples, kept by copies and
// moves, dropped by a new image, and used (only) where the image is drawn at 8 bits a
// channel: the view's render and the picture for the screen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/black_white.h"
#include "platform/pximage/render.h"

namespace {

TPxBitmap Grey16(const std::vector<Word>& samples) {
  TPxBitmap b(int(samples.size()), 1, px16g);
  for (size_t i = 0; i < samples.size(); ++i) reinterpret_cast<Word*>(b.GetScanLine(0))[i] = samples[i];
  return b;
}

std::vector<int> Words(const TPxBitmap& b) {
  const Word* w = reinterpret_cast<const Word*>(b.GetScanLine(0));
  return std::vector<int>(w, w + b.Width());
}

TEST(BlackWhite, ComputedFromTheLowestAndHighestSample) {
  struct Case {
    TPxBitmap bitmap;
    double black, white;
  };
  TPxBitmap bytes(3, 1, px8g);
  bytes.GetScanLine(0)[0] = 9, bytes.GetScanLine(0)[1] = 200, bytes.GetScanLine(0)[2] = 17;
  std::vector<Case> cases;
  cases.push_back({Grey16({300, 100, 200}), 100, 300});
  cases.push_back({Grey16({0, 65535}), 0, 65535});
  cases.push_back({std::move(bytes), 9, 200});
  cases.push_back({Grey16({700, 700, 700}), 0, 0});  // one value: nothing to stretch
  for (Case& c : cases) {
    PxComputeBlackWhite(c.bitmap);
    EXPECT_EQ(c.bitmap.BlackValue(), c.black);
    EXPECT_EQ(c.bitmap.WhiteValue(), c.white);
    EXPECT_EQ(c.bitmap.BlackWhiteSet(), c.white > c.black);
  }
}

TEST(BlackWhite, KeptByCopiesAndMovesDroppedByANewImage) {
  TPxBitmap b = Grey16({1, 2});
  EXPECT_FALSE(b.BlackWhiteSet());
  b.SetBlackValue(-20.5), b.SetWhiteValue(1000);
  ASSERT_TRUE(b.BlackWhiteSet());
  TPxBitmap copy(b), assigned;
  assigned.Assign(b);
  TPxBitmap moved(std::move(copy));
  for (const TPxBitmap* x : {&b, &assigned, &moved}) {
    EXPECT_EQ(x->BlackValue(), -20.5);
    EXPECT_EQ(x->WhiteValue(), 1000);
  }
  EXPECT_FALSE(copy.BlackWhiteSet());
  // A decoder that reuses the container (same size and format) starts a new image.
  ASSERT_TRUE(assigned.Allocate(2, 1, px16g));
  EXPECT_FALSE(assigned.BlackWhiteSet());
  moved.FreeImage();
  EXPECT_FALSE(moved.BlackWhiteSet());
}

TEST(BlackWhite, StretchSpreadsBlackToWhiteOverTheWholeRange) {
  TPxBitmap b = Grey16({900, 1000, 1500, 2000, 2100});
  PxStretchBlackWhite(b, 1000, 2000);
  EXPECT_EQ(Words(b), (std::vector<int>{0, 0, 32768, 65535, 65535}));
  TPxBitmap unset = Grey16({900, 2100});
  PxStretchBlackWhite(unset, 5, 5);
  EXPECT_EQ(Words(unset), (std::vector<int>{900, 2100}));
}

// The view draws through the render into a colour back buffer: with black and white set the
// window shows, without them the top byte of each sample; a wide destination keeps samples.
TEST(BlackWhite, TheViewsRenderShowsTheWindowOnlyWhenSet) {
  struct Case {
    bool set;
    TPxPixelFormat dest;
    std::vector<int> expected;  // the destination's first channel (or sample)
  };
  const std::vector<Case> cases = {
      {true, px24RGB, {0, 128, 255, 255}},
      {false, px24RGB, {3, 5, 7, 39}},
      {true, px16g, {1000, 1500, 2000, 10000}},
  };
  for (const Case& c : cases) {
    TPxBitmap src = Grey16({1000, 1500, 2000, 10000});
    if (c.set) src.SetBlackValue(1000), src.SetWhiteValue(2000);
    TPxBitmap dest(4, 1, c.dest);
    RenderToTPxBitmap(src, dest, 0, 0, 4, 1, 0, 0, 4, 1, rfNone);
    std::vector<int> got;
    for (int x = 0; x < 4; ++x)
      got.push_back(c.dest == px16g ? reinterpret_cast<const Word*>(dest.GetScanLine(0))[x] : dest.GetScanLine(0)[3 * x]);
    EXPECT_EQ(got, c.expected) << "set " << c.set << " format " << int(c.dest);
    // The source itself is never changed by being shown.
    EXPECT_EQ(Words(src), (std::vector<int>{1000, 1500, 2000, 10000}));
  }
}

}  // namespace
