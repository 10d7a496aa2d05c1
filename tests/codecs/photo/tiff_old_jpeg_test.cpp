// Pages in the first form of JPEG inside TIFF, made by hand around files of cjpeg: one
// JPEG stream for the whole page, and strips that share the page's JPEG header. Both
// decode to what djpeg makes of the same streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/codecs/photo/tiff_test_decode.h"
#include "tests/support/pnm_image.h"
#include "tests/support/test_support.h"
#include "tests/support/tiff_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TiffOldJpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"cjpeg", "djpeg", bwtest::kConvert}));
  }

  // A baseline JPEG of a 32 x 16 picture (seeded, so each seed differs) with standard tables.
  Bytes Jpeg(int seed) {
    const std::string ppm = dir_.file("src" + std::to_string(seed) + ".ppm");
    const std::string jpg = dir_.file("src" + std::to_string(seed) + ".jpg");
    auto r = bwtest::Run(std::string(bwtest::kConvert) + " -size 32x16 -seed " + std::to_string(seed) +
                             " plasma:fractal " + bwtest::Quote(ppm),
                         true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    r = bwtest::Run("cjpeg -quality 80 -outfile " + bwtest::Quote(jpg) + " " + bwtest::Quote(ppm), true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return bwtest::ReadFileBytes(jpg);
  }

  // djpeg's pixels of a JPEG stream, red, green, blue.
  std::vector<uint16_t> Djpeg(const Bytes& jpeg) {
    const std::string jpg = dir_.file("ref.jpg"), ppm = dir_.file("ref.ppm");
    bwtest::WriteFileBytes(jpg, jpeg);
    const auto r = bwtest::Run("djpeg -pnm -outfile " + bwtest::Quote(ppm) + " " + bwtest::Quote(jpg), true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    bwtest::PnmImage image;
    EXPECT_TRUE(bwtest::ReadPnm(ppm, image));
    return image.samples;
  }

  // Where the scan header (FF DA) of a JPEG stream starts.
  static size_t ScanStart(const Bytes& jpeg) {
    for (size_t i = 2; i + 1 < jpeg.size();) {
      if (jpeg[i] != 0xFF) return 0;
      if (jpeg[i + 1] == 0xDA) return i;
      i += 2 + size_t((jpeg[i + 2] << 8) | jpeg[i + 3]);
    }
    return 0;
  }

  bwtest::TempDir dir_;
};

TEST_F(TiffOldJpeg, OneStreamForThePage) {
  const Bytes jpeg = Jpeg(1);
  bwtest::TiffBuilder b;
  const uint32_t at = b.AddData(jpeg);
  b.Page().Long(256, 32).Long(257, 16).Shorts(258, {8, 8, 8}).Short(259, 6).Short(262, 6).Short(277, 3)
      .Long(513, at).Long(514, uint32_t(jpeg.size()));
  const auto d = tifftest::DecodeBytes(b.Build(), false);
  ASSERT_FALSE(d->aborted);
  EXPECT_EQ(d->params.TIFF_Compression(), ioTIFF_OLDJPEG);
  EXPECT_EQ(tifftest::Rgb8(d->bitmap), Djpeg(jpeg));
}

// Strips after the first hold only entropy-coded data: the reader puts the page's header
// and the first strip's scan header in front of each.
TEST_F(TiffOldJpeg, StripsSharingTheHeader) {
  const Bytes top = Jpeg(2), bottom = Jpeg(3);
  const size_t top_scan = ScanStart(top), bottom_scan = ScanStart(bottom);
  ASSERT_GT(top_scan, 0u);
  ASSERT_GT(bottom_scan, 0u);
  const size_t scan_header = 2 + size_t((bottom[bottom_scan + 2] << 8) | bottom[bottom_scan + 3]);
  bwtest::TiffBuilder b;
  const Bytes header(top.begin(), top.begin() + long(top_scan));
  const Bytes strip0(top.begin() + long(top_scan), top.end());
  const Bytes strip1(bottom.begin() + long(bottom_scan + scan_header), bottom.end());
  const uint32_t h = b.AddData(header), s0 = b.AddData(strip0), s1 = b.AddData(strip1);
  b.Page().Long(256, 32).Long(257, 32).Shorts(258, {8, 8, 8}).Short(259, 6).Short(262, 6).Short(277, 3)
      .Long(278, 16).Longs(273, {s0, s1}).Longs(279, {uint32_t(strip0.size()), uint32_t(strip1.size())})
      .Long(513, h).Long(514, uint32_t(header.size()));
  const auto d = tifftest::DecodeBytes(b.Build(), false);
  ASSERT_FALSE(d->aborted);
  ASSERT_EQ(d->bitmap.Height(), 32);
  std::vector<uint16_t> expected = Djpeg(top);
  const std::vector<uint16_t> lower = Djpeg(bottom);
  expected.insert(expected.end(), lower.begin(), lower.end());
  EXPECT_EQ(tifftest::Rgb8(d->bitmap), expected);
}

// A page header claiming far more than a few hundred bytes of JPEG data can describe is
// refused with its reason before its container or mask is allocated; one the reader takes
// at no size is refused as too large.
TEST(TiffOldJpegBudget, APageBeyondItsDataIsRefusedBeforeAnythingIsAllocated) {
  struct TCase {
    uint32_t width, height;
    const char* reason;
  };
  const TCase cases[] = {
      {16000, 16000, "TIFF: the dimensions (16000 x 16000) exceed what the file holds"},
      {6000, 6000, "TIFF: the dimensions (6000 x 6000) exceed what the file holds"},
      {20000, 20000, "TIFF: no room for a JPEG page of 20000 x 20000"},
  };
  const Bytes data(300, 0x55);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.reason);
    for (const bool strips : {false, true}) {
      bwtest::TiffBuilder b;
      const uint32_t at = b.AddData(data);
      auto& page = b.Page().Long(256, c.width).Long(257, c.height).Shorts(258, {8, 8, 8}).Short(259, 6)
                       .Short(262, 6).Short(277, 3).Long(513, at).Long(514, uint32_t(data.size()));
      if (strips) page.Long(278, 16).Long(273, at).Long(279, uint32_t(data.size()));
      const auto d = tifftest::DecodeBytes(b.Build(), false);
      EXPECT_TRUE(d->aborted);
      EXPECT_EQ(d->reason, c.reason);
      EXPECT_TRUE(d->bitmap.IsEmpty());
      EXPECT_EQ(d->mask, nullptr);
    }
  }
}

}  // namespace
