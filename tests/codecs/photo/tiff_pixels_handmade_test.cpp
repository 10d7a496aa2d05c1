// Pages the reference tools cannot write, built sample by sample: odd bit depths, 12-bit
// grey, extra samples, YCbCr units, 5-5-5 pixels, 16-bit predictor in both byte orders,
// the old Deflate code, single tiles, planes with short byte-count lists, orientation,
// thumbnail limits, pages their data cannot fill, unsupported layouts and damaged data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "codecs/photo/lzw/lzw.h"
#include "codecs/photo/tiff/tiff.h"
#include "platform/core/exception.h"
#include "tests/codecs/photo/tiff_test_decode.h"
#include "tests/support/tiff_builder.h"

namespace {

using bwtest::TiffBuilder;
using Dir = TiffBuilder::Directory;
using Bytes = std::vector<uint8_t>;

struct Page {
  bool big_endian = false;
  uint32_t width = 1, height = 1;
  uint32_t bits = 8, samples = 1, photometric = 1, compression = 1;
  uint32_t rows_per_strip = 0;  // 0: one strip
  std::vector<Bytes> strips;
  std::function<void(Dir&)> tags;  // further entries
};

Bytes Build(const Page& p) {
  TiffBuilder b(p.big_endian);
  std::vector<uint32_t> offsets, counts;
  for (const Bytes& s : p.strips) {
    offsets.push_back(b.AddData(s));
    counts.push_back(uint32_t(s.size()));
  }
  Dir& d = b.Page();
  d.Long(256, p.width).Long(257, p.height).Short(259, p.compression).Short(262, p.photometric)
      .Short(277, p.samples).Longs(273, offsets).Longs(279, counts)
      .Long(278, p.rows_per_strip ? p.rows_per_strip : p.height);
  d.Shorts(258, std::vector<uint32_t>(p.samples, p.bits));
  if (p.tags) p.tags(d);
  return b.Build();
}

Bytes Deflated(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

Bytes LzwCoded(const Bytes& raw) {
  TMemoryStream out;
  void* id = nullptr;
  TiffLzwEncode(raw.data(), Integer(raw.size()), out, id);
  TiffLzwEncode(nullptr, 0, out, id);
  return out.Release();
}

// The red channel of every pixel.
std::vector<uint16_t> Reds(const TPxBitmap& b) {
  const auto rgb = tifftest::Rgb8(b);
  std::vector<uint16_t> out;
  for (size_t i = 0; i < rgb.size(); i += 3) out.push_back(rgb[i]);
  return out;
}

// Samples of the given depth packed most significant bit first.
Bytes Packed(const std::vector<uint32_t>& samples, int bits) {
  Bytes out((samples.size() * size_t(bits) + 7) / 8, 0);
  size_t bit = 0;
  for (uint32_t s : samples)
    for (int k = bits - 1; k >= 0; --k, ++bit)
      if (s >> k & 1) out[bit / 8] |= uint8_t(0x80 >> (bit % 8));
  return out;
}

TEST(TiffHandmade, GreyOfEveryDepthSpreadsOverTheByte) {
  struct Case {
    int bits;
    uint32_t photometric;
    std::vector<uint16_t> expected;  // for the samples 0 .. 2^bits - 1
  };
  auto ramp = [](int bits, uint32_t photometric, const std::function<int(int)>& f) {
    std::vector<uint16_t> v;
    for (int s = 0; s < (1 << bits); ++s) v.push_back(uint16_t(photometric == 0 ? 255 - f(s) : f(s)));
    return Case{bits, photometric, v};
  };
  const Case cases[] = {
      ramp(2, 1, [](int s) { return s * 85; }),
      ramp(3, 1, [](int s) { return (s * 255 + 3) / 7; }),
      ramp(4, 1, [](int s) { return s * 17; }),
      ramp(4, 0, [](int s) { return s * 17; }),
      ramp(5, 1, [](int s) { return (s * 255 + 15) / 31; }),
      ramp(6, 1, [](int s) { return (s * 255 + 31) / 63; }),
      ramp(7, 1, [](int s) { return s * 2; }),
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> samples;
    for (int s = 0; s < (1 << c.bits); ++s) samples.push_back(uint32_t(s));
    Page p;
    p.width = uint32_t(samples.size());
    p.bits = uint32_t(c.bits);
    p.photometric = c.photometric;
    p.strips = {Packed(samples, c.bits)};
    const auto d = tifftest::DecodeBytes(Build(p), false);
    ASSERT_FALSE(d->aborted) << c.bits;
    EXPECT_EQ(Reds(d->bitmap), c.expected) << c.bits << " bits, photometric " << c.photometric;
  }
}

TEST(TiffHandmade, WhiteIsZeroGreyInItsNativeFormat) {
  Page p;
  p.width = 3;
  p.photometric = 0;
  p.strips = {{0, 100, 255}};
  const auto d = tifftest::DecodeBytes(Build(p), true);
  ASSERT_EQ(d->bitmap.PixelFormat(), px8g);
  EXPECT_EQ(Reds(d->bitmap), (std::vector<uint16_t>{255, 155, 0}));
}

TEST(TiffHandmade, TwelveBitGrey) {
  // Three samples: 0xABC, 0x123, 0xFFF, packed in 4.5 bytes.
  const Bytes strip = {0xAB, 0xC1, 0x23, 0xFF, 0xF0};
  for (uint32_t photometric : {1u, 0u}) {
    Page p;
    p.width = 3;
    p.bits = 12;
    p.photometric = photometric;
    p.strips = {strip};
    const auto flip = [&](uint16_t v) { return uint16_t(photometric == 0 ? 0xFFF - v : v); };
    const auto native = tifftest::DecodeBytes(Build(p), true);
    ASSERT_EQ(native->bitmap.PixelFormat(), px16g);
    EXPECT_EQ(tifftest::Samples16(native->bitmap),
              (std::vector<uint16_t>{uint16_t(flip(0xABC) << 4), uint16_t(flip(0x123) << 4), uint16_t(flip(0xFFF) << 4)}));
    const auto rgb = tifftest::DecodeBytes(Build(p), false);
    EXPECT_EQ(Reds(rgb->bitmap),
              (std::vector<uint16_t>{uint16_t(flip(0xABC) >> 4), uint16_t(flip(0x123) >> 4), uint16_t(flip(0xFFF) >> 4)}));
  }
}

TEST(TiffHandmade, SixteenBitGreyFromTheTwelveBitWriterShiftsByFour) {
  for (const char* software : {"Look@Molli v1.1 build 7", "another program"}) {
    Page p;
    p.width = 2;
    p.bits = 16;
    p.strips = {{0x34, 0x0F, 0x00, 0x01}};  // 0x0F34, 0x0100 little-endian
    p.tags = [&](Dir& d) { d.Ascii(305, software); };
    const auto d = tifftest::DecodeBytes(Build(p), false);
    const bool twelve = software[0] == 'L';
    EXPECT_EQ(Reds(d->bitmap), (twelve ? std::vector<uint16_t>{0xF3, 0x10} : std::vector<uint16_t>{0x0F, 0x01}))
        << software;
  }
}

TEST(TiffHandmade, PaletteWithASecondSampleGivesItAsAlpha) {
  Page p;
  p.width = 2;
  p.samples = 2;
  p.photometric = 3;
  p.strips = {{1, 200, 0, 30}};
  std::vector<uint32_t> map(3 * 256, 0);
  map[1] = 0xFF00;  // entry 1 red
  p.tags = [&](Dir& d) { d.Shorts(320, map).Short(338, 2); };
  const auto d = tifftest::DecodeBytes(Build(p), false);
  ASSERT_FALSE(d->aborted);
  ASSERT_TRUE(d->mask);
  EXPECT_EQ(tifftest::MaskValues(*d->mask), (std::vector<uint16_t>{200, 30}));
  EXPECT_EQ(tifftest::Rgb8(d->bitmap), (std::vector<uint16_t>{255, 0, 0, 0, 0, 0}));
}

TEST(TiffHandmade, ExtraSamplesBeyondTheFourth) {
  struct Case {
    uint32_t kind;  // of the first extra sample: 1 associated, 2 unassociated, 0 unknown
    std::vector<uint16_t> rgb, mask;
  };
  const Case cases[] = {
      {1, {99, 199, 255}, {128}},  // colours divided by alpha, limited to 255
      {2, {50, 100, 200}, {128}},
      {0, {50, 100, 200}, {255}},
  };
  for (const Case& c : cases) {
    Page p;
    p.samples = 5;
    p.photometric = 2;
    p.strips = {{50, 100, 200, 128, 7}};
    p.tags = [&](Dir& d) { d.Shorts(338, {c.kind, 0}); };
    const auto d = tifftest::DecodeBytes(Build(p), false);
    ASSERT_FALSE(d->aborted) << c.kind;
    EXPECT_EQ(tifftest::Rgb8(d->bitmap), c.rgb) << c.kind;
    ASSERT_TRUE(d->mask);
    EXPECT_EQ(tifftest::MaskValues(*d->mask), c.mask) << c.kind;
  }
}

TEST(TiffHandmade, YCbCrUnitsOfTwoPixels) {
  // Neutral chroma: every pixel is its own luma. Odd widths end in half a unit.
  for (uint32_t width : {3u, 4u}) {
    Page p;
    p.width = width;
    p.height = 2;
    p.samples = 3;
    p.photometric = 6;
    p.strips = {{10, 20, 128, 128, 30, 40, 128, 128, 50, 60, 128, 128, 70, 80, 128, 128}};
    p.tags = [](Dir& d) { d.Shorts(530, {2, 1}); };
    const auto d = tifftest::DecodeBytes(Build(p), false);
    ASSERT_FALSE(d->aborted) << width;
    const std::vector<uint16_t> expected =
        width == 4 ? std::vector<uint16_t>{10, 20, 30, 40, 50, 60, 70, 80} : std::vector<uint16_t>{10, 20, 30, 50, 60, 70};
    EXPECT_EQ(Reds(d->bitmap), expected) << width;
  }
}

TEST(TiffHandmade, FiveFiveFivePixelsInTheFilesByteOrder) {
  for (bool be : {false, true}) {
    Page p;
    p.big_endian = be;
    p.width = 2;
    p.bits = 16;
    p.photometric = 2;
    // 0x7C00 (red 31) and 0x03E0 (green 31), in the file's order.
    p.strips = {be ? Bytes{0x7C, 0x00, 0x03, 0xE0} : Bytes{0x00, 0x7C, 0xE0, 0x03}};
    const auto d = tifftest::DecodeBytes(Build(p), false);
    EXPECT_EQ(tifftest::Rgb8(d->bitmap), (std::vector<uint16_t>{248, 0, 0, 0, 248, 0})) << be;
  }
}

// Differences of 16-bit samples whose sums carry from the low byte into the high one; in
// both byte orders and under both Deflate codes.
TEST(TiffHandmade, SixteenBitPredictorSumsTheValues) {
  const std::vector<uint16_t> values = {0x00FF, 0x0100, 0x01FF, 0xFFFF, 0x0000, 0x1234};
  for (uint32_t compression : {8u, 32946u})
    for (bool be : {false, true}) {
      Bytes raw;
      uint16_t prev = 0;
      for (size_t i = 0; i < values.size(); ++i) {
        const uint16_t diff = uint16_t(i == 0 ? values[i] : values[i] - prev);
        prev = values[i];
        raw.push_back(uint8_t(be ? diff >> 8 : diff));
        raw.push_back(uint8_t(be ? diff : diff >> 8));
      }
      Page p;
      p.big_endian = be;
      p.width = uint32_t(values.size());
      p.bits = 16;
      p.compression = compression;
      p.strips = {Deflated(raw)};
      p.tags = [](Dir& d) { d.Short(317, 2); };
      const auto d = tifftest::DecodeBytes(Build(p), true);
      ASSERT_FALSE(d->aborted);
      EXPECT_EQ(tifftest::Samples16(d->bitmap), values) << compression << (be ? " MM" : " II");
    }
}

TEST(TiffHandmade, OneTileAskedFor) {
  // A 4 x 4 page of four 2 x 2 tiles, tile i filled with 10 * i.
  TiffBuilder b;
  std::vector<uint32_t> offsets, counts;
  for (uint8_t i = 0; i < 4; ++i) {
    offsets.push_back(b.AddData(Bytes(4, uint8_t(10 * i))));
    counts.push_back(4);
  }
  b.Page().Long(256, 4).Long(257, 4).Short(258, 8).Short(262, 1).Long(322, 2).Long(323, 2).Longs(324, offsets).Longs(
      325, counts);
  const Bytes file = b.Build();
  const auto whole = tifftest::DecodeBytes(file, true);
  EXPECT_EQ(Reds(whole->bitmap), (std::vector<uint16_t>{0, 0, 10, 10, 0, 0, 10, 10, 20, 20, 30, 30, 20, 20, 30, 30}));
  const auto tile = tifftest::DecodeBytes(file, true, [](TIOParamsVals& p) { p.SetTIFF_GetTile(2); });
  ASSERT_FALSE(tile->aborted);
  EXPECT_EQ(tile->bitmap.Width(), 2);
  EXPECT_EQ(tile->bitmap.Height(), 2);
  EXPECT_EQ(Reds(tile->bitmap), (std::vector<uint16_t>{20, 20, 20, 20}));
}

TEST(TiffHandmade, PlanesWithAShortByteCountList) {
  // RGB planes, PackBits, with a byte count for the first plane only: the others are read
  // up to the end of the data.
  const Bytes red = {0x01, 10, 11}, green = {0xFF, 20}, blue = {0x01, 30, 31};
  TiffBuilder b;
  const uint32_t r = b.AddData(red), g = b.AddData(green), bl = b.AddData(blue);
  b.Page().Long(256, 2).Long(257, 1).Shorts(258, {8, 8, 8}).Short(259, 32773).Short(262, 2).Short(277, 3).Short(284, 2)
      .Longs(273, {r, g, bl}).Long(279, 3);
  const auto d = tifftest::DecodeBytes(b.Build(), false);
  ASSERT_FALSE(d->aborted);
  EXPECT_EQ(tifftest::Rgb8(d->bitmap), (std::vector<uint16_t>{10, 20, 30, 11, 20, 31}));
}

TEST(TiffHandmade, OrientationTurnsImageAndMask) {
  // Grey and alpha, 3 x 2, orientation 6 (a quarter turn clockwise to show upright).
  Page p;
  p.width = 3;
  p.height = 2;
  p.samples = 2;
  p.strips = {{1, 101, 2, 102, 3, 103, 4, 104, 5, 105, 6, 106}};
  p.tags = [](Dir& d) { d.Short(274, 6).Short(338, 2); };
  const auto d = tifftest::DecodeBytes(Build(p), false, [](TIOParamsVals& params) {
    params.SetTIFF_EnableAdjustOrientation(true);
  });
  ASSERT_FALSE(d->aborted);
  ASSERT_EQ(d->bitmap.Width(), 2);
  ASSERT_EQ(d->bitmap.Height(), 3);
  EXPECT_EQ(Reds(d->bitmap), (std::vector<uint16_t>{4, 1, 5, 2, 6, 3}));
  ASSERT_TRUE(d->mask);
  EXPECT_EQ(d->mask->Width(), 2);
  EXPECT_EQ(tifftest::MaskValues(*d->mask), (std::vector<uint16_t>{104, 101, 105, 102, 106, 103}));
  // Upright now: saved again, the page states no turn still to be made.
  EXPECT_EQ(d->params.TIFF_Orientation(), 1);
  EXPECT_EQ(d->params.EXIF_Orientation(), 1);
}

TEST(TiffHandmade, UnsupportedLayoutsFail) {
  struct Case {
    const char* name;
    Page page;
  };
  auto page = [](uint32_t bits, uint32_t samples, uint32_t photometric, uint32_t compression = 1) {
    Page p;
    p.width = 2;
    p.bits = bits;
    p.samples = samples;
    p.photometric = photometric;
    p.compression = compression;
    p.strips = {Bytes(64, 0)};
    return p;
  };
  Page ycbcr22 = page(8, 3, 6);
  ycbcr22.tags = [](Dir& d) { d.Shorts(530, {2, 2}); };
  const Case cases[] = {
      {"transparency mask", page(1, 1, 4)},
      {"32-bit grey", page(32, 1, 1)},
      {"2-bit RGB", page(2, 3, 2)},
      {"YCbCr 2 x 2 without JPEG", ycbcr22},
      {"unknown compression", page(8, 1, 1, 34676)},
      {"palette without colours", page(8, 1, 3)},
      {"fax coding of 8-bit grey", page(8, 1, 1, 4)},
  };
  for (const Case& c : cases) {
    const auto d = tifftest::DecodeBytes(Build(c.page), false);
    EXPECT_TRUE(d->aborted) << c.name;
  }
}

// Sizes from the file are weighed against the data behind them before a bitmap is made:
// a few bytes never claim hundreds of megabytes.
TEST(TiffHandmade, PagesTheirDataCannotFillAreRefusedBeforeAllocation) {
  struct Case {
    const char* name;
    uint32_t width, height, compression;
  };
  const Case cases[] = {
      {"400 MB of grey in 64 deflated bytes", 20000, 20000, 8},
      {"400 MB of grey in 64 raw bytes", 20000, 20000, 1},
      {"more than a gigabyte", 40000, 40000, 32773},
  };
  for (const Case& c : cases) {
    Page p;
    p.width = c.width;
    p.height = c.height;
    p.compression = c.compression;
    p.strips = {c.compression == 8 ? Deflated(Bytes(64, 0)) : Bytes(64, 0)};
    const auto d = tifftest::DecodeBytes(Build(p), false);
    EXPECT_TRUE(d->aborted) << c.name;
    EXPECT_EQ(d->bitmap.Width(), 0) << c.name;
    EXPECT_EQ(d->params.Width(), Integer(c.width)) << c.name;  // the parameters are still read
  }
}

TEST(TiffHandmade, ThumbnailReadsRefuseLargePages) {
  for (uint32_t width : {400u, 401u}) {
    Page p;
    p.width = width;
    p.strips = {Bytes(width, 77)};
    const Bytes file = Build(p);
    TPxMemStream stream(file.data(), Int64(file.size()));
    TIOParamsVals params;
    TPxBitmap bitmap;
    std::unique_ptr<TPxMask> mask;
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    Integer pages = 0;
    DecodeTiff(&bitmap, stream, pages, &params, progress, mask, {.IgnoreAlpha = true, .IsThumbnail = true});
    EXPECT_EQ(bool(abort), width > 400) << width;
  }
}

TEST(TiffHandmade, DamagedData) {
  const Bytes rows(2 * 16, 9);
  Page lzw;
  lzw.width = 16;
  lzw.height = 2;
  lzw.compression = 5;
  const Bytes coded = LzwCoded(rows);
  lzw.strips = {Bytes(coded.begin(), coded.begin() + 3)};
  EXPECT_TRUE(tifftest::DecodeBytes(Build(lzw), false)->aborted) << "LZW strip cut short";

  // Deflate data that ends early leaves the rest of the strip empty; data that is not
  // Deflate at all raises.
  Page deflate = lzw;
  deflate.compression = 8;
  const Bytes full = Deflated(Bytes(2 * 16, 200));
  deflate.strips = {Bytes(full.begin(), full.begin() + long(full.size()) / 2)};
  const auto cut = tifftest::DecodeBytes(Build(deflate), false);
  EXPECT_FALSE(cut->aborted);
  deflate.strips = {Bytes(20, 0xFF)};
  EXPECT_THROW(tifftest::DecodeBytes(Build(deflate), false), Exception);
}

}  // namespace

namespace {

TEST(TiffHandmade, PackBitsRunsCrossingTheRowEndAreCut) {
  // Rows of 100 grey samples in one strip with data to spare after them: a 128-byte literal
  // and a run of 120 each reach past their row, whose surplus is dropped; the no-op code
  // -128 is skipped; the bytes after the last row are never read as pixels.
  Page p;
  p.width = 100;
  p.height = 3;
  p.compression = 32773;
  Bytes strip = {127};
  for (int i = 0; i < 128; ++i) strip.push_back(uint8_t(i));
  strip.insert(strip.end(), {uint8_t(1 - 120), 7, 0x80, 99});
  for (int i = 0; i < 100; ++i) strip.push_back(uint8_t(200 - i));
  strip.insert(strip.end(), 200, 0xEE);
  p.strips = {strip};
  std::vector<uint16_t> want;
  for (int i = 0; i < 100; ++i) want.push_back(uint16_t(i));
  want.insert(want.end(), 100, 7);
  for (int i = 0; i < 100; ++i) want.push_back(uint16_t(200 - i));
  const auto d = tifftest::DecodeBytes(Build(p), false);
  ASSERT_FALSE(d->aborted);
  EXPECT_EQ(Reds(d->bitmap), want);
}

}  // namespace
