// Two PNG cases other decoders read and this reader once did not: one-bit images whose
// tRNS chunk makes a colour transparent, and image data that ends before the image does.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "png_test_util.h"
#include "tests/support/magick_frame.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Eight pixels in one row: 1,0,1,1,0,0,1,0.
constexpr uint8_t kOneBitRow = 0xB2;
constexpr bool kBits[8] = {true, false, true, true, false, false, true, false};

struct OneBitCase {
  const char* name;
  uint8_t color_type;  // 0 gray, 3 palette
  Bytes trns;
  uint8_t transparent_index;  // the pixel value the tRNS makes transparent
  Bytes plte;
};

class PngOneBitTransparency : public testing::TestWithParam<OneBitCase> {};

TEST_P(PngOneBitTransparency, TransparentPixelsKeepTheirAlpha) {
  const OneBitCase& c = GetParam();
  std::vector<Bytes> chunks = {pngtest::Chunk("IHDR", pngtest::Ihdr(8, 2, 1, c.color_type))};
  if (!c.plte.empty()) chunks.push_back(pngtest::Chunk("PLTE", c.plte));
  chunks.push_back(pngtest::Chunk("tRNS", c.trns));
  chunks.push_back(pngtest::Chunk("IDAT", pngtest::Deflated({0, kOneBitRow, 0, uint8_t(~kOneBitRow)})));
  chunks.push_back(pngtest::Chunk("IEND", {}));
  const Bytes png = pngtest::PngOf(chunks);

  const pngtest::Decoded d = pngtest::DecodeBytes(png);
  ASSERT_FALSE(d.aborted);
  ASSERT_TRUE(d.bitmap.HasAlphaChannel());
  bwtest::TempDir dir;
  const std::string path = dir.file("one-bit.png");
  bwtest::WriteFileBytes(path, png);
  const bwtest::RgbaFrame reference = bwtest::MagickDecode(path);
  const bwtest::RgbaFrame ours = bwtest::BitmapFrame(d.bitmap);
  EXPECT_EQ(bwtest::MaxRgbDifference(ours, reference), 0);
  EXPECT_EQ(bwtest::MaxAlphaDifference(ours, reference), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t value = kBits[x] != (y == 1);
      EXPECT_EQ(d.bitmap.AlphaChannelIfAny()->GetScanLine(y)[x], value == c.transparent_index ? 0 : 255) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngOneBitTransparency,
    testing::Values(OneBitCase{"gray_black_transparent", 0, {0, 0}, 0, {}},
                    OneBitCase{"gray_white_transparent", 0, {0, 1}, 1, {}},
                    OneBitCase{"palette_second_transparent", 3, {255, 0}, 1, {200, 0, 0, 0, 0, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows a zlib stream cut at `cut` bytes still gives whole, each of `row` bytes.
int WholeRowsIn(const Bytes& packed, size_t cut, size_t row) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return -1;
  Bytes out(row * 4096);
  zs.next_in = const_cast<Bytef*>(packed.data());
  zs.avail_in = uInt(cut);
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  inflate(&zs, Z_SYNC_FLUSH);
  const size_t produced = zs.total_out;
  inflateEnd(&zs);
  return int(produced / row);
}

// The file ends inside its image data: the rows the data holds are kept, and the read still
// fails with a reason.
TEST(PngReaderCutData, RowsBeforeTheEndAreKept) {
  constexpr int kWidth = 300, kHeight = 200;
  Bytes rows;
  uint32_t noise = 7;
  for (int y = 0; y < kHeight; ++y) {
    rows.push_back(0);
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245u + 12345u;
      rows.push_back(uint8_t((x + y) & 0xF0) | uint8_t(noise >> 28));  // hard to compress
    }
  }
  const Bytes packed = pngtest::Deflated(rows);
  const Bytes whole = pngtest::PngOf({pngtest::Chunk("IHDR", pngtest::Ihdr(kWidth, kHeight, 8, 0)),
                                      pngtest::Chunk("IDAT", packed), pngtest::Chunk("IEND", {})});
  const size_t data_at = 8 + 25 + 8;
  for (const double part : {0.3, 0.7}) {
    const size_t cut = size_t(double(packed.size()) * part);
    const Bytes png(whole.begin(), whole.begin() + long(data_at + cut));
    const int expected_rows = WholeRowsIn(packed, cut, kWidth + 1);
    ASSERT_GT(expected_rows, 10) << part;

    TAbortFlag abort{false};
    TFailureReason reason;
    TProgressRec progress;
    progress.Aborting = &abort;
    progress.Reason = &reason;
    TPxBitmap bitmap;
    TIOParamsVals params;
    params.IsNativePixelFormat = true;
    TPxMemStream stream(png.data(), Int64(png.size()));
    DecodePng(stream, bitmap, params, progress, false);
    EXPECT_TRUE(abort.load()) << part;
    EXPECT_NE(reason.Text().find("ends early"), std::string::npos) << reason.Text();
    ASSERT_EQ(bitmap.PixelFormat(), px8g);
    // Every row the data holds whole, except at most the one in progress at the end.
    int kept = 0;
    while (kept < kHeight && std::equal(rows.begin() + long(kept * (kWidth + 1) + 1),
                                        rows.begin() + long((kept + 1) * (kWidth + 1)), bitmap.GetScanLine(kept)))
      ++kept;
    EXPECT_GE(kept, expected_rows - 1) << part;
    EXPECT_LE(kept, expected_rows) << part;
  }
}

}  // namespace
