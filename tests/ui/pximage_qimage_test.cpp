// The picture of a wide grey image for the screen (thumbnails, the hourglass): its black and
// white values, when set, spread over black to white.
#include "ui/pximage_qimage.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pximage/bitmap.h"

namespace {

TEST(PxBitmapToQImage, WideGreyShowsItsBlackToWhiteWindow) {
  struct Case {
    double black, white;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {1000, 2000, {0, 128, 255, 255}},
      {0, 0, {3, 5, 7, 39}},  // not set: the top byte of each sample
      {500, 1500, {128, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    TPxBitmap b(4, 1, px16g);
    Word* row = reinterpret_cast<Word*>(b.GetScanLine(0));
    row[0] = 1000, row[1] = 1500, row[2] = 2000, row[3] = 10000;
    b.SetBlackValue(c.black), b.SetWhiteValue(c.white);
    const QImage image = PxBitmapToQImage(b);
    ASSERT_FALSE(image.isNull());
    std::vector<int> got;
    for (int x = 0; x < 4; ++x) got.push_back(qRed(image.pixel(x, 0)));
    EXPECT_EQ(got, c.expected) << c.black << ".." << c.white;
  }
}

}  // namespace
