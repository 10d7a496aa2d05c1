// HD Photo files whose container states an orientation (other programs turn a picture by
// rewriting that tag alone) open upright: each of the eight comes out with the size and the
// pixels the stated turn and flips give the stored picture.
#include <gtest/gtest.h>

#include <cstring>

#include "codecs/more/hdphoto/hdphoto.h"
#include "platform/pximage/orientation.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/codecs/more/hdphoto_harness.h"

namespace bwtest {
namespace {

constexpr int kW = 6, kH = 4;

// Every pixel its own colour, so a mirror or a turn shows.
TPxBitmap Stored() {
  TPxBitmap b;
  b.Allocate(kW, kH, px24RGB);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Byte* p = b.GetScanLine(y) + 3 * x;
      p[0] = Byte(20 + 40 * x), p[1] = Byte(30 + 60 * y), p[2] = Byte(200 - 10 * (x + y));
    }
  return b;
}

uint32_t U32At(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The picture written losslessly, the container's orientation tag then set to value.
Bytes WrittenWithOrientation(uint32_t value) {
  TPxBitmap source = Stored();
  TIOParamsVals params;
  THdPhotoWriteOptions options;
  options.Lossless = true;
  TMemoryStream s;
  ProgressProbe progress;
  EncodeHdPhotoWith(s, source, params, progress.rec, options);
  EXPECT_FALSE(progress.Aborted());
  Bytes file = StreamBytes(s);
  const size_t dir = U32At(file, 4), count = size_t(file.at(dir)) | size_t(file.at(dir + 1)) << 8;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = dir + 2 + 12 * i;
    if (file.at(entry) == 0x02 && file.at(entry + 1) == 0xBC) {
      for (int k = 0; k < 4; ++k) file[entry + 8 + k] = Byte(value >> (8 * k));
      return file;
    }
  }
  ADD_FAILURE() << "the written file has no orientation tag";
  return file;
}

struct TurnCase {
  uint32_t stated;    // the container's value: a quarter turn clockwise first, then the flips
  int exif;           // the same turn as an EXIF orientation, for the whole picture
  int width, height;  // of the upright picture
  int top_left[2];    // where in the stored picture the upright corners come from
  int top_right[2];
};

const TurnCase kTurns[] = {
    {0, 1, kW, kH, {0, 0}, {kW - 1, 0}},
    {1, 4, kW, kH, {0, kH - 1}, {kW - 1, kH - 1}},
    {2, 2, kW, kH, {kW - 1, 0}, {0, 0}},
    {3, 3, kW, kH, {kW - 1, kH - 1}, {0, kH - 1}},
    {4, 6, kH, kW, {0, kH - 1}, {0, 0}},
    {5, 7, kH, kW, {kW - 1, kH - 1}, {kW - 1, 0}},
    {6, 5, kH, kW, {0, 0}, {0, kH - 1}},
    {7, 8, kH, kW, {kW - 1, 0}, {kW - 1, kH - 1}},
};

class HdPhotoStatedTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(HdPhotoStatedTurn, OpensUprightWithTheTurnedSize) {
  const TurnCase& c = GetParam();
  HdpRead read;
  ReadHdp(WrittenWithOrientation(c.stated), read, true);
  ASSERT_FALSE(read.progress.Aborted()) << read.reason.Text();
  const TPxBitmap& got = read.bitmap;
  ASSERT_EQ(got.Width(), c.width);
  ASSERT_EQ(got.Height(), c.height);
  EXPECT_EQ(read.params.fWidth, c.width);
  EXPECT_EQ(read.params.fHeight, c.height);
  EXPECT_EQ(read.params.fOriginalWidth, c.width);
  EXPECT_EQ(read.params.fOriginalHeight, c.height);

  const TPxBitmap stored = Stored();
  const auto corner = [&stored](const int (&at)[2]) { return stored.GetScanLine(at[1]) + 3 * at[0]; };
  EXPECT_EQ(std::memcmp(got.GetScanLine(0), corner(c.top_left), 3), 0) << "top left";
  EXPECT_EQ(std::memcmp(got.GetScanLine(0) + 3 * (c.width - 1), corner(c.top_right), 3), 0) << "top right";
  TPxBitmap upright;
  ASSERT_TRUE(PxExifOrientedCopy(stored, c.exif, upright));
  for (int y = 0; y < c.height; ++y)
    EXPECT_EQ(std::memcmp(got.GetScanLine(y), upright.GetScanLine(y), size_t(3 * c.width)), 0) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Stated, HdPhotoStatedTurn, testing::ValuesIn(kTurns),
                         [](const testing::TestParamInfo<TurnCase>& i) { return "value" + std::to_string(i.param.stated); });

}  // namespace
}  // namespace bwtest
